// Finding the program's own parts (the connection layer, the clipboard's
// server), opening a module of them and finding what a loaded library
// exports.
#pragma once

#include <dlfcn.h>

#include <string>

namespace Platform {

// A module opened, or why it was not.
struct OpenedModule {
  void* handle = nullptr;  // open until the process ends
  std::string failure;     // when handle is null
};

// A file of the program's, or why it was not found.
struct ProgramFile {
  std::string path;     // empty when not found
  std::string failure;  // when path is empty
};

// fileName only where the build put it: beside the program (the build
// tree) or in folderFromProgram, relative to the program's folder (an
// install), both found from the program's own real path. No search path,
// no working folder: what is found runs as us.
ProgramFile FindProgramFile(const std::string& fileName, const std::string& folderFromProgram);

// Opens fileName, found as FindProgramFile finds it. What is there but
// does not load (a library of its own missing) is that failure, not a
// reason to look further.
OpenedModule OpenProgramModule(const std::string& fileName, const std::string& folderFromProgram);

// What the library exports as name, or null (dlerror() says why).
template <typename Function>
Function* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<Function*>(::dlsym(handle, name));
}

}  // namespace Platform
