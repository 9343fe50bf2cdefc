#include "Platform/Console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

#include "Utf8.h"

namespace Platform {
namespace {

// Unbuffered on purpose: every line must be out before the next step runs
// (the clipboard helper, a network call that may block).
void WriteAll(int fd, const std::string& bytes, const char* what) {
  // A closed pipe should be reported as a failure, not end us silently.
  static const bool sigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)sigpipeIgnored;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), what);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void WriteOutputLine(std::u16string_view line) {
  WriteAll(STDOUT_FILENO, Utf16ToUtf8(line) + "\r\n", "Cannot write to standard output");
}

void WriteErrorLine(std::string_view description) {
  WriteAll(STDERR_FILENO, std::string(description) + "\r\n", "Cannot write to standard error");
}

}  // namespace Platform
