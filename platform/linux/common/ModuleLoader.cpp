#include "ModuleLoader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform {
namespace {

// The folder of the program's real path, with its final slash; empty when
// it cannot be read.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

ProgramFile FindProgramFile(const std::string& fileName, const std::string& folderFromProgram) {
  std::string folder = ProgramFolder();
  if (folder.empty()) return {{}, "cannot read /proc/self/exe"};
  std::string installed = folder + folderFromProgram;
  installed += '/';
  installed += fileName;
  std::string tried;
  for (const std::string& candidate : {folder + fileName, installed}) {
    if (::access(candidate.c_str(), F_OK) == 0) return {candidate, {}};
    // Only a file that is not there sends us on: a folder we may not search
    // (EACCES) hides one that may well be there, and says so.
    int error = errno;
    if (error != ENOENT && error != ENOTDIR) return {{}, "cannot use " + candidate + ": " + std::strerror(error)};
    tried += (tried.empty() ? "" : ", ") + candidate;
  }
  return {{}, "no " + tried};
}

OpenedModule OpenProgramModule(const std::string& fileName, const std::string& folderFromProgram) {
  ProgramFile file = FindProgramFile(fileName, folderFromProgram);
  if (file.path.empty()) return {nullptr, file.failure};
  if (void* handle = ::dlopen(file.path.c_str(), RTLD_NOW | RTLD_LOCAL)) return {handle, {}};
  const char* why = ::dlerror();
  return {nullptr, why ? why : file.path + " does not load"};
}

}  // namespace Platform
