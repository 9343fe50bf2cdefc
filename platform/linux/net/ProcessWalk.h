// Every process of /proc, looked at on as many threads as there are cores
// to run them, until one is found: a walk whose cost grows with the machine
// (processes, descriptors) is what a disconnect waits for.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace LinuxNet {

// Whether `matches` holds for any process. It is given /proc's descriptor
// and the process's name there, may run on several threads at once, and is
// not called again once one has matched. The newest processes come first:
// a user's programs are younger than the system's. nullopt when /proc
// cannot be read; what `matches` throws (our own shortage: no descriptor
// or memory left) ends the walk and reaches the caller.
std::optional<bool> AnyProcess(const std::function<bool(int proc, const char* pid)>& matches);

// How many threads a walk of `processes` processes takes with `cores`
// cores: one more for each ProcessesPerThread, since starting a thread
// costs about as much as looking at that many.
inline constexpr std::size_t ProcessesPerThread = 64;
// The name the walk's threads carry beside the caller's, only while it runs.
inline constexpr char WalkThreadName[] = "condivo-walk";
std::size_t WalkThreads(std::size_t processes, std::size_t cores);

}  // namespace LinuxNet
