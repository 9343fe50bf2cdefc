// Opening the program's own modules (the connection layer, the clipboard's
// servers) and finding what a loaded library exports.
#pragma once

#include <dlfcn.h>

#include <string>

namespace Platform {

// A module opened, or why it was not.
struct OpenedModule {
  void* handle = nullptr;  // open until the process ends
  std::string failure;     // when handle is null
};

// Opens fileName only where the build put it: beside the program (the
// build tree) or in folderFromProgram, relative to the program's folder
// (an install), both found from the program's own real path. No search
// path, no working folder: what is loaded runs as us.
OpenedModule OpenProgramModule(const std::string& fileName, const std::string& folderFromProgram);

// What the library exports as name, or null (dlerror() says why).
template <typename Function>
Function* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<Function*>(::dlsym(handle, name));
}

}  // namespace Platform
