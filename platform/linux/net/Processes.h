// Processes by their kernel identity: the pid, its parent and its name as
// /proc/PID/stat gives them.
#pragma once

#include <string_view>
#include <vector>

namespace LinuxNet {

// The children of a process whose name (the kernel's, at most 15 bytes) is
// name; those that cannot be read are left out.
std::vector<int> ChildrenNamed(int parent, std::string_view name);

}  // namespace LinuxNet
