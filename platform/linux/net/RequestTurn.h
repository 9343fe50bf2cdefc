// A request's turn on a server, from the first look at the session's mounts
// to the last change of them: the signals held, the server's lock, and the
// mount a connect makes. Members go in the reverse of their order here, so
// the mount is taken down first, the lock let go next, and last the run
// ends by a signal that came (Interruptions.h). A connect and a disconnect
// each open one, and every way out of either passes its end.
#pragma once

#include <optional>
#include <vector>

#include "Interruptions.h"
#include "MadeMount.h"
#include "MountTracker.h"
#include "Session.h"
#include "SessionLock.h"
#include "SmbAddress.h"
#include "Win32Api.h"

namespace LinuxNet {

class RequestTurn {
 public:
  // Holds the signals, waits for the server's lock and, once it is the
  // run's, lists the session's share mounts. The path must outlive the turn.
  RequestTurn(Session& session, const UncPath& path);
  RequestTurn(const RequestTurn&) = delete;
  RequestTurn& operator=(const RequestTurn&) = delete;

  // What ends the request before it changes anything: a signal, no bus or
  // gvfsd, the server held by other runs too long, mounts that cannot be
  // listed; nullopt when the server is the run's.
  std::optional<DWORD> Denied();
  // The share mounts as listed once the lock was the run's.
  const std::vector<ShareMount>& Listed() const { return listed_.shares; }

  // The answer once a signal came; nullopt while none did.
  std::optional<DWORD> Interrupted();
  Interruptions& Signals() { return interruptions_; }

  // The owner of the mount a connect asks for, made on first use.
  MadeMount& Mount();

 private:
  Session& session_;
  const UncPath& path_;
  Interruptions interruptions_;
  SessionLock lock_;
  SessionMounts listed_;
  std::optional<MadeMount> mount_;
};

}  // namespace LinuxNet
