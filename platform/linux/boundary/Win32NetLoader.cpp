// The program's three Win32 calls, defined here and nowhere else in the
// program. They load the connection layer, with
// GIO and the libraries it brings, on the first call, so that the commands
// that never connect never pay for loading them. A failure inside the layer
// comes back as a value and is raised here, in the program's own runtime.
#include <dlfcn.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "ModuleExports.h"
#include "ModuleLoader.h"
#include "NetFailure.h"
#include "Win32Api.h"

namespace {

struct Layer {
  decltype(&CondivoNetAddConnection) add;
  decltype(&CondivoNetCancelConnection) cancel;
  decltype(&CondivoNetFileAttributes) attributes;
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("Network layer unavailable: " + what); }

void* OpenLayer() {
  Platform::OpenedModule layer = Platform::OpenProgramModule(CONDIVO_NET_MODULE, CONDIVO_NET_MODULE_FROM_PROGRAM);
  if (!layer.handle) Fail(layer.failure);
  return layer.handle;
}

template <typename Function>
Function* Find(void* handle, const char* name) {
  Function* address = Platform::FindSymbol<Function>(handle, name);
  if (!address) Fail(dlerror());
  return address;
}

const Layer& TheLayer() {
  static const Layer layer = [] {
    void* handle = OpenLayer();
// Each function of ModuleExports.h by its own name.
#define CONDIVO_FIND(function) Find<decltype(function)>(handle, #function)
    return Layer{CONDIVO_FIND(CondivoNetAddConnection), CONDIVO_FIND(CondivoNetCancelConnection),
                 CONDIVO_FIND(CondivoNetFileAttributes)};
#undef CONDIVO_FIND
  }();
  return layer;
}

DWORD Checked(DWORD result) {
  if (!NetFailure::IsFailure(result)) return result;
  switch (NetFailure::KindOf(result)) {
    case NetFailure::Kind::OutOfMemory: throw std::bad_alloc();
    case NetFailure::Kind::System:
      throw std::system_error(NetFailure::ErrorOf(result), std::generic_category(), "Network layer failed");
    case NetFailure::Kind::Other: break;
  }
  throw std::runtime_error("Network layer failed: an unexpected error inside " CONDIVO_NET_MODULE);
}

}  // namespace

// No dialog exists here: interactive and silent behave alike, neither asks,
// so the owner window and the flags change nothing.
DWORD WINAPI WNetAddConnection3W(HWND, LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR userName, DWORD) {
  return Checked(TheLayer().add(resource, password, userName));
}

// Nothing is remembered in a profile here, so CONNECT_UPDATE_PROFILE has
// nothing to update.
DWORD WINAPI WNetCancelConnection2W(LPCWSTR name, DWORD, BOOL force) { return Checked(TheLayer().cancel(name, force)); }

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) { return Checked(TheLayer().attributes(fileName)); }
