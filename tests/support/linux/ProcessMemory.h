// What a process's memory holds, read as root through /proc/PID/mem: every
// readable mapping, as the kernel lists them in /proc/PID/maps.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ProcessTest {

struct MemoryScan {
  std::size_t bytesRead = 0;         // over all the mappings read
  std::vector<std::size_t> counts;   // each needle's occurrences, overlapping ones too
  std::vector<std::string> foundIn;  // "needle index @ mapping" for each mapping with a hit
};

// Looks for each needle in every readable mapping of pid.
MemoryScan ScanMemory(pid_t pid, const std::vector<std::string>& needles);

}  // namespace ProcessTest
