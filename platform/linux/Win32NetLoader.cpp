// The program's three Win32 calls. They load the connection layer, with
// GIO and the libraries it brings, on the first call, so that the commands
// that never connect never pay for loading them.
#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "Win32Api.h"

namespace {

// The layer's names for the declarations in Win32Api.h are their C++ ones;
// the assertions keep the two in step (every type below is part of them).
constexpr char AddName[] = "_Z19WNetAddConnection3WP6HWND__P12NETRESOURCEWPKDsS4_j";
constexpr char CancelName[] = "_Z22WNetCancelConnection2WPKDsji";
constexpr char AttributesName[] = "_Z18GetFileAttributesWPKDs";
static_assert(std::is_same_v<decltype(WNetAddConnection3W),
                             unsigned(HWND__*, NETRESOURCEW*, const char16_t*, const char16_t*, unsigned)>);
static_assert(std::is_same_v<decltype(WNetCancelConnection2W), unsigned(const char16_t*, unsigned, int)>);
static_assert(std::is_same_v<decltype(GetFileAttributesW), unsigned(const char16_t*)>);

struct Layer {
  decltype(&WNetAddConnection3W) add;
  decltype(&WNetCancelConnection2W) cancel;
  decltype(&GetFileAttributesW) attributes;
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("Network layer unavailable: " + what);
}

std::string ProgramFolder() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) Fail("cannot read /proc/self/exe");
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// Only where the build put it: next to the program in the build tree, or
// the install's library folder, both found from the program's own real
// path. No search path, no working folder: what is loaded runs as us.
void* OpenLayer() {
  std::string folder = ProgramFolder();
  std::string tried;
  for (std::string candidate : {folder + CONDIVO_NET_MODULE,
                                folder + CONDIVO_NET_MODULE_FROM_PROGRAM "/" CONDIVO_NET_MODULE}) {
    if (access(candidate.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + candidate;
      continue;
    }
    // What is there but does not load (a library of its own missing) is
    // that failure, not a reason to look further.
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    Fail(dlerror());
  }
  Fail("no " + tried);
}

template <typename Function>
Function* Find(void* handle, const char* name) {
  void* address = dlsym(handle, name);
  if (!address) Fail(dlerror());
  return reinterpret_cast<Function*>(address);
}

const Layer& TheLayer() {
  static const Layer layer = [] {
    void* handle = OpenLayer();
    return Layer{Find<DWORD(HWND, LPNETRESOURCEW, LPCWSTR, LPCWSTR, DWORD)>(handle, AddName),
                 Find<DWORD(LPCWSTR, DWORD, BOOL)>(handle, CancelName),
                 Find<DWORD(LPCWSTR)>(handle, AttributesName)};
  }();
  return layer;
}

}  // namespace

DWORD WINAPI WNetAddConnection3W(HWND owner, LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR userName,
                                 DWORD flags) {
  return TheLayer().add(owner, resource, password, userName, flags);
}

DWORD WINAPI WNetCancelConnection2W(LPCWSTR name, DWORD flags, BOOL force) {
  return TheLayer().cancel(name, flags, force);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) { return TheLayer().attributes(fileName); }
