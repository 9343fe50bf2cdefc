/*
 * Sets up a request's turn: first the signals, then the server lock, then the share mounts, which
 * are listed only once the lock is held and no signal has come. Denied checks the signal first.
 */
#include "RequestTurn.h"

#include "NetOutcomes.h"

namespace LinuxNet {

RequestTurn::RequestTurn(Session& session, const UncPath& path)
    : session_(session), path_(path), interruptions_(session), lock_(session, path.server) {
  if (lock_.Get() == SessionLock::State::Held && !interruptions_.Received()) listed_ = ListShareMounts(session_);
}

std::optional<DWORD> RequestTurn::Denied() {
  if (std::optional<DWORD> interrupted = Interrupted()) return interrupted;
  if (lock_.Get() == SessionLock::State::NoSession) return Classify(NoSessionBus);
  if (lock_.Get() == SessionLock::State::Busy) return Classify(SessionBusy);
  if (listed_.error) return Classify(NoSessionBus);
  return std::nullopt;
}

std::optional<DWORD> RequestTurn::Interrupted() {
  if (interruptions_.Received()) return Classify(OwnOutcome::Interrupted);
  return std::nullopt;
}

MadeMount& RequestTurn::Mount() {
  // Built on first call only, so a request that never mounts builds none.
  if (!mount_) mount_.emplace(session_, interruptions_, path_);
  return *mount_;
}

}  // namespace LinuxNet
