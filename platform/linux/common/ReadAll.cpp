#include "ReadAll.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

int ReadAll(int fd, std::string& text) {
  // A file that knows its size (the clipboard's memory file) is read into
  // storage made for it at once, with no copy left by a reallocation.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) text.reserve(text.size() + static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace Platform
