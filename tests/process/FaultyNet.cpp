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

DWORD AddConnection(const NETRESOURCEW*, LPCWSTR, LPCWSTR) { Fail(); }
DWORD CancelConnection(LPCWSTR, bool) { Fail(); }
DWORD FileAttributes(LPCWSTR) { Fail(); }

}  // namespace LinuxNet
