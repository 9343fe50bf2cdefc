// A test build of the connection layer whose calls fail inside, the way the
// real one can: out of memory, no thread to be had, a broken invariant.
// CONDIVO_TEST_FAULT picks the failure.
#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "NetCalls.h"

namespace {

[[noreturn]] void Fail() {
  const char* fault = std::getenv("CONDIVO_TEST_FAULT");
  std::string_view kind = fault ? fault : "";
  if (kind == "memory") throw std::bad_alloc();
  // What std::thread throws when no thread can be made.
  if (kind == "thread") throw std::system_error(EAGAIN, std::generic_category(), "thread");
  if (kind == "logic") throw std::logic_error("an outcome with no row");
  throw 42;  // not even an exception type
}

}  // namespace

namespace LinuxNet {

// No session to keep: every call fails before it would need one.
class Session {};
RunSession StartSession() { return RunSession(new Session()); }
void SessionEnd::operator()(Session* session) const { delete session; }

DWORD AddConnection(Session&, const NETRESOURCEW*, LPCWSTR, LPCWSTR) { Fail(); }
DWORD CancelConnection(Session&, LPCWSTR, bool) { Fail(); }
DWORD FileAttributes(Session&, LPCWSTR) { Fail(); }

}  // namespace LinuxNet
