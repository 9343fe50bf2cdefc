// One request at a time per server within a user's session: looking at the
// session's mounts of a server and changing them is one step, so two runs
// cannot both find a server free and both mount it for different users,
// nor both unmount one share. Held on the session itself, as a name of its
// bus: whatever the environment says of folders, only this user's runs
// meet there, and a stalled server holds up only its own requests.
#pragma once

#include <string>
#include <string_view>

namespace LinuxNet {

class Session;

// The bus name that stands for a server: names SameName finds equal share it.
std::string ServerLockName(std::string_view server);

class SessionLock {
 public:
  enum class State { Held, Busy, NoSession };

  // Waits up to Bounds::SessionLockWait behind another run that holds the
  // server.
  SessionLock(Session& session, std::string_view server);
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  State Get() const { return state_; }

 private:
  Session& session_;
  std::string name_;
  State state_;
};

}  // namespace LinuxNet
