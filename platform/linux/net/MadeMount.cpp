#include "MadeMount.h"

#include <chrono>
#include <exception>

#include "Bounds.h"
#include "ConnectionRules.h"
#include "GioMounts.h"
#include "GlibLog.h"
#include "MountTracker.h"
#include "Processes.h"
#include "SessionBus.h"

namespace LinuxNet {
namespace {

// Whether a mount may still be under way in gvfsd: a backend it started
// (one gvfsd-smb per mount) that serves no mount of the list yet. Unknown
// counts as under way.
bool MountUnderWay(Session& session, const SessionMounts& listed) {
  std::optional<int> gvfsd = ConnectionPid(session, "org.gtk.vfs.Daemon");
  if (!gvfsd) return true;
  for (int backend : ChildrenNamed(*gvfsd, "gvfsd-smb")) {
    bool serving = false;
    for (const ShareMount& mount : listed.shares) serving = serving || ConnectionPid(session, mount.backend) == backend;
    if (!serving) return true;
  }
  return false;
}

}  // namespace

MadeMount::MadeMount(Session& session, Interruptions& interruptions, const UncPath& path)
    : session_(session), interruptions_(interruptions), path_(path) {}

MadeMount::~MadeMount() noexcept(false) {
  DisarmFatalTeardown();
  // GVfs's own "it failed" means nothing was made.
  if (!asked_ || failed_ || (kept_ && !interruptions_.Received())) return;
  try {
    TakeDown();
  } catch (...) {
    if (std::uncaught_exceptions() == 0) throw;
  }
}

void MadeMount::Asking() {
  reserve_ = MemoryReserve(Bounds::TeardownMemory);
  asked_ = underWay_ = true;
  ArmFatalTeardown(TakeDownBeforeTheEnd, this);
}

// GLib ends the run after this: whatever fails here is left.
void MadeMount::TakeDownBeforeTheEnd(void* mount) {
  auto* made = static_cast<MadeMount*>(mount);
  if (made->failed_ || (made->kept_ && !made->interruptions_.Received())) return;
  try {
    made->TakeDown();
  } catch (...) {
  }
}

void MadeMount::Asked(const GioError& answer) {
  asked_ = true;
  bool cancelled = answer.domain == G_IO_ERROR && answer.code == G_IO_ERROR_CANCELLED;
  bool timedOut = answer.domain == G_IO_ERROR && answer.code == G_IO_ERROR_TIMED_OUT;
  underWay_ = cancelled;
  failed_ = answer && !cancelled && !timedOut;
}

// An unmount is not cut in two by a signal; a second signal ends the wait
// for a mount still under way.
void MadeMount::TakeDown() {
  reserve_ = MemoryReserve();
  session_.SetFinishing(true);
  auto deadline = std::chrono::steady_clock::now() + Bounds::InterruptedMount;
  for (;;) {
    SessionMounts listed = ListShareMounts(session_);
    if (listed.error) {
      // A bus that did not answer in time (a loaded machine, the mount's
      // own answer still queued) may answer the next ask; one that is gone
      // will not. The mount is ours to take down until the bound.
      bool late = listed.error.domain == G_IO_ERROR && listed.error.code == G_IO_ERROR_TIMED_OUT;
      if (!late || std::chrono::steady_clock::now() >= deadline) return;
      session_.Stall({});
      interruptions_.WaitFor(Bounds::InterruptedMountPoll);
      continue;
    }
    std::vector<ShareMount> made = MountsOf(listed.shares, path_.server, path_.share);
    for (const ShareMount& mount : made) UnmountShare(session_, MountUri(mount), /*force=*/true);
    if (!made.empty() || !underWay_ || !MountUnderWay(session_, listed) || std::chrono::steady_clock::now() >= deadline)
      return;
    interruptions_.WaitFor(Bounds::InterruptedMountPoll);
  }
}

}  // namespace LinuxNet
