// The three Win32 calls of the connection layer as C++ functions, each given
// the run's session. Exports.cpp puts the C entry points over them and makes
// the session; these may throw, the entry points never.
#pragma once

#include <memory>

#include "Win32Api.h"

namespace LinuxNet {

// What every call of one run shares; defined by the implementation.
class Session;
struct SessionEnd {
  void operator()(Session* session) const;
};
using RunSession = std::unique_ptr<Session, SessionEnd>;
RunSession StartSession();

DWORD AddConnection(Session& session, const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName);
DWORD CancelConnection(Session& session, LPCWSTR name, bool force);
DWORD FileAttributes(Session& session, LPCWSTR fileName);

}  // namespace LinuxNet
