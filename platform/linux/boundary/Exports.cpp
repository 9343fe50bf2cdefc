// The module's whole interface (ModuleExports.h), over the calls of
// NetCalls.h, each given the run's session. No exception leaves the module:
// the program links its own C++ runtime, and an exception thrown in one
// runtime is not caught in the other, so every failure becomes a value the
// loader raises again on its side.
#include <cerrno>
#include <new>
#include <system_error>

#include "ModuleExports.h"
#include "NetCalls.h"
#include "NetFailure.h"
#include "Win32Api.h"

namespace {

template <typename Call>
DWORD Guarded(Call call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return NetFailure::Encode(NetFailure::Kind::OutOfMemory);
  } catch (const std::system_error& failure) {
    bool isErrno =
        failure.code().category() == std::generic_category() || failure.code().category() == std::system_category();
    return isErrno ? NetFailure::Encode(NetFailure::Kind::System, failure.code().value())
                   : NetFailure::Encode(NetFailure::Kind::Other);
  } catch (...) {
    return NetFailure::Encode(NetFailure::Kind::Other);
  }
}

// The run's session: made by the first call and shared by the later ones,
// so that a session that stopped answering costs the run one wait. It ends
// with the module.
LinuxNet::Session& RunSession() {
  static const LinuxNet::RunSession session = LinuxNet::StartSession();
  return *session;
}

}  // namespace

DWORD CondivoNetAddConnection(LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR userName) {
  return Guarded([&] { return LinuxNet::AddConnection(RunSession(), resource, password, userName); });
}

DWORD CondivoNetCancelConnection(LPCWSTR name, BOOL force) {
  return Guarded([&] { return LinuxNet::CancelConnection(RunSession(), name, force != FALSE); });
}

DWORD CondivoNetFileAttributes(LPCWSTR fileName) {
  return Guarded([&] { return LinuxNet::FileAttributes(RunSession(), fileName); });
}
