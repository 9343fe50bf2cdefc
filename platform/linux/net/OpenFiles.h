// Whether any process has a file, or its working directory, below a local
// path. GVfs does not count files held open through its FUSE view as busy,
// so a disconnect that must not break them looks here too.
#pragma once

#include <string>

namespace LinuxNet {

// Processes that cannot be inspected (another user's) are not counted.
bool HasOpenFiles(const std::string& directory);

}  // namespace LinuxNet
