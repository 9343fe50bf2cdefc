#include "OpenFiles.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace LinuxNet {
namespace {

bool IsBelow(std::string_view path, std::string_view directory) {
  return path == directory || (path.starts_with(directory) && path.size() > directory.size() &&
                               path[directory.size()] == '/');
}

// A target that fills the buffer may have been cut short; a link too long
// to read whole is looked at again with a buffer twice the size.
bool LinkIsBelow(const std::string& link, std::string_view directory) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    ssize_t size = readlink(link.c_str(), target.data(), target.size());
    if (size <= 0) return false;
    if (static_cast<std::size_t>(size) < target.size())
      return IsBelow(std::string_view(target.data(), static_cast<std::size_t>(size)), directory);
    target.resize(target.size() * 2);
  }
}

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

}  // namespace

bool HasOpenFiles(const std::string& directory) {
  if (directory.empty()) return false;
  DIR* processes = opendir("/proc");
  if (!processes) return false;
  bool found = false;
  while (dirent* process = readdir(processes)) {
    if (!IsNumber(process->d_name)) continue;
    std::string base = std::string("/proc/") + process->d_name;
    if (LinkIsBelow(base + "/cwd", directory)) found = true;
    if (DIR* descriptors = opendir((base + "/fd").c_str())) {
      while (dirent* descriptor = readdir(descriptors))
        if (IsNumber(descriptor->d_name) && LinkIsBelow(base + "/fd/" + descriptor->d_name, directory))
          found = true;
      closedir(descriptors);
    }
    if (found) break;
  }
  closedir(processes);
  return found;
}

}  // namespace LinuxNet
