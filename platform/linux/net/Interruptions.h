// SIGINT, SIGTERM, SIGHUP and SIGQUIT while a connect or disconnect runs.
// Left to their default action they would end the run in the middle of a
// mount, which gvfsd-smb then completes when the server answers: a
// connection nobody was told of, made after the server's lock was let go,
// so another user could connect to that server meanwhile. Held instead,
// for as long as the object lives: the call under way is cancelled (an
// unmount is let finish), the run undoes what it made, and then, when the
// object goes, the run ends by that same signal with its default action,
// as a calling shell expects of an interrupted program. That end is the
// destructor's, so every return and every exception of the call passes it.
#pragma once

#include <glib.h>
#include <signal.h>

#include <chrono>
#include <utility>
#include <vector>

#include "Owned.h"
#include "Session.h"

namespace LinuxNet {

class Interruptions {
 public:
  explicit Interruptions(Session& session);
  // Ends the run by the signal that came, if one did. Declared before what
  // undoes the run's work, so it goes after it.
  ~Interruptions();
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;

  // The signal that came, 0 for none; one not yet seen is looked for first.
  int Received();
  // Waits, and lets a signal be seen meanwhile: a second one ends the run
  // at once.
  void WaitFor(std::chrono::milliseconds time);

 private:
  Session& session_;
  UniqueFd wakeRead_;
  UniqueFd wakeWrite_;  // the handler's way to wake the session's context
  GSource* source_ = nullptr;
  std::vector<std::pair<int, struct sigaction>> held_;  // each with the caller's own action
};

}  // namespace LinuxNet
