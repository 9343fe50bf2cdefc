#include "Platform/Arguments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UniqueFd.h"
#include "Utf8.h"

namespace Platform {
namespace {

// GLib and the layer open descriptors of their own (an eventfd, the lock
// file); one that landed on a closed 0, 1 or 2 would take in the program's
// output. A closed stream gets /dev/null opened read-only in its place:
// reading it ends at once, and writing fails, as on a closed stream.
void FillClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    UniqueFd opened(::open("/dev/null", O_RDONLY));  // the lowest free number: fd
    if (opened.get() == fd) opened.release();
  }
}

// Any local user can read /proc/PID/cmdline for as long as we run: once
// copied, everything after the command word (passwords among it) is wiped
// from our own argument memory.
void WipeAfterCommand(int argc, char* argv[]) {
  for (int i = 2; i < argc; ++i) std::memset(argv[i], 0, std::strlen(argv[i]));
}

}  // namespace

std::vector<std::u16string> CommandLineArguments(int argc, char* argv[]) {
  FillClosedStandardStreams();
  std::vector<std::u16string> arguments;
  // Made to size: a growing vector would leave copies of short texts in
  // the storage it lets go of.
  arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
  WipeAfterCommand(argc, argv);
  return arguments;
}

// Utf8ToUtf16 keeps a byte outside valid UTF-8 as U+DC80 + byte.
bool StandsForArgumentByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

}  // namespace Platform
