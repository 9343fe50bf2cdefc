/*
 * Writes every byte, retrying short writes and EINTR, and returns 0 or the errno of the first
 * other failure; SIGPIPE is ignored once per process, so a closed reader yields EPIPE.
 */
#include "WriteAll.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace Platform {

int WriteAll(int fd, std::string_view bytes) {
  static const bool sigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)sigpipeIgnored;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace Platform
