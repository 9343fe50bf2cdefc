// One request at a time per user session: looking at the session's mounts
// and changing them is one step, so two runs cannot both find a server free
// and both mount it for different users, nor both unmount one share.
#pragma once

#include <chrono>

namespace LinuxNet {

inline constexpr std::chrono::milliseconds SessionLockWait{10000};

class SessionLock {
 public:
  // Waits up to SessionLockWait for the lock file in $XDG_RUNTIME_DIR
  // (a session without one has nothing to share it with: no lock).
  SessionLock();
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // False when another run held it for the whole wait.
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace LinuxNet
