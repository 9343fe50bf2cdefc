#include "SessionLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace LinuxNet {

SessionLock::SessionLock() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (!folder || *folder != '/') {
    held_ = true;
    return;
  }
  std::string path = std::string(folder) + "/condivo.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  using namespace std::chrono;
  auto deadline = steady_clock::now() + SessionLockWait;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

SessionLock::~SessionLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace LinuxNet
