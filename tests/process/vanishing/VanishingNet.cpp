// A test build of the connection layer that needs a function the library
// found at run time no longer has: the layer must fail to load, never fail
// at its first call.
#include "NetCalls.h"

extern "C" unsigned long condivo_test_vanishing();

namespace LinuxNet {

class Session {};
RunSession StartSession() { return RunSession(new Session()); }
void SessionEnd::operator()(Session* session) const { delete session; }

DWORD AddConnection(Session&, const NETRESOURCEW*, LPCWSTR, LPCWSTR) { return condivo_test_vanishing(); }
DWORD CancelConnection(Session&, LPCWSTR, bool) { return condivo_test_vanishing(); }
DWORD FileAttributes(Session&, LPCWSTR) { return condivo_test_vanishing(); }

}  // namespace LinuxNet
