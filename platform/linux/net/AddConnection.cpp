#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ConnectionRules.h"
#include "GioMounts.h"
#include "GlibLog.h"
#include "Interruptions.h"
#include "FolderProbe.h"
#include "Processes.h"
#include "SessionBus.h"
#include "Bounds.h"
#include "MountTracker.h"
#include "GioMounts.h"
#include "MountTracker.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
#include "Session.h"
#include "SessionLock.h"
#include "ShareRequest.h"
#include "SmbProbe.h"
#include "Win32Api.h"

namespace LinuxNet {

namespace {

std::string LoginName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

// The share refused what it was given. GVfs reads every refusal as one of
// the credentials (it asks again), and opening the share says EACCES for a
// root the user may not read too: the server's list of shares, with the
// same credentials, tells. Without libsmbclient it stays a refusal of the
// credentials. An anonymous session has none to refuse, and most servers
// list their shares to it: there it says nothing.
DWORD ClassifyRefusal(const ShareRequest& request) {
  std::optional<int> server = request.identity.anonymous
                                  ? std::nullopt
                                  : ProbeErrno(ServerUri(request.path.server), request.identity, request.password);
  return ClassifyLogonProbe(server.value_or(EACCES));
}

// GVfs gave no telling code. A gvfsd without its SMB backend says so in its
// list of mount types; otherwise ask the server directly, with the same
// credentials and the same escaped names.
DWORD ClassifyByProbe(Session& session, const ShareRequest& request) {
  if (FindSmbBackend(session) == SmbBackend::Missing) return Classify(NoSmbBackend);
  const UncPath& path = request.path;
  std::optional<int> share = ProbeErrno(ShareUri(path.server, path.share), request.identity, request.password);
  if (!share) return Classify(NoProbeLibrary);
  if (*share == EACCES || *share == EPERM) return ClassifyRefusal(request);
  // ENOENT: no such share, or no such server; listing the server tells.
  if (*share != ENOENT) return ClassifyShareProbe(*share);
  std::optional<int> server = ProbeErrno(ServerUri(path.server), request.identity, request.password);
  if (!server) return Classify(NoProbeLibrary);
  return ClassifyServerProbe(*server);
}

// The workgroup, learnt the first time a comparison asks for it.
DefaultDomain WorkgroupWhenAsked() {
  return [known = std::optional<std::string>()]() mutable {
    if (!known) known = SmbWorkgroup().value_or("");
    return *known;
  };
}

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

// A run interrupted in its mount. GVfs answers the cancel at once, but the
// backend it started goes on and completes the mount if the server answers
// (measured): so the run keeps the server's lock until that backend has
// given up or its mount is there, which then goes again, unasked. The
// server was free and the lock is ours, so every mount of the share is
// this run's. A second signal ends the wait.
void TakeDown(Session& session, Interruptions& interruptions, const UncPath& path) {
  session.SetFinishing(true);
  auto deadline = std::chrono::steady_clock::now() + Bounds::InterruptedMount;
  for (;;) {
    SessionMounts listed = ListShareMounts(session);
    if (listed.error) return;
    std::vector<ShareMount> made = MountsOf(listed.shares, path.server, path.share);
    for (const ShareMount& mount : made) UnmountShare(session, MountUri(mount), /*force=*/true);
    if (!made.empty() || !MountUnderWay(session, listed) || std::chrono::steady_clock::now() >= deadline) return;
    interruptions.WaitFor(Bounds::InterruptedMountPoll);
  }
}

// GVfs logs on with a password the session's keyring holds for the user
// and server (saved by a file manager's "remember forever") before it asks
// for one: such a mount says nothing of the password given, which may be
// wrong. That one is then put to the server directly; refused, the mount
// goes again and the refusal is the answer, so the password given is the
// one that decides. Without libsmbclient it cannot be put, and the mount
// stays. A guest connection has no password to put.
std::optional<DWORD> RefusedGivenPassword(const ShareRequest& request) {
  if (request.identity.anonymous) return std::nullopt;
  std::optional<int> error =
      ProbeErrno(ShareUri(request.path.server, request.path.share), request.identity, request.password);
  if (!error || (*error != EACCES && *error != EPERM)) return std::nullopt;
  return ClassifyShareProbe(*error);
}

// With gvfs-fuse, the new mount's folder answers before the run says it
// is connected, within a bound: one that never answers still leaves a
// connection, which GIO programs can use.
void WaitForFolder(Session& session, Interruptions& interruptions, const UncPath& path) {
  SessionMounts listed = ListShareMounts(session);
  std::vector<ShareMount> made = MountsOf(listed.shares, path.server, path.share);
  if (made.empty() || made.front().localPath.empty()) return;
  FolderProbe probe(made.front().localPath);
  auto deadline = std::chrono::steady_clock::now() + Bounds::FolderAnswers;
  while (!probe.Answered() && !interruptions.Received() && std::chrono::steady_clock::now() < deadline)
    interruptions.WaitFor(Bounds::FolderAnswersPoll);
}

}  // namespace

// No dialog exists here: interactive and silent behave alike, neither asks.
DWORD AddConnection(Session& session, const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName) {
  RouteGlibLog();
  RequestReading read = ReadShareRequest(resource, password, userName, LoginName());
  if (read.IsRefused()) return read.Refusal();
  const ShareRequest& request = read.Request();
  const UncPath& path = request.path;

  // Held from before the lock is asked for: a run that ends by a signal
  // ends with nothing of its own left mounted.
  Interruptions interruptions(session);
  SessionLock lock(session, path.server);
  interruptions.EndIfReceived();
  if (lock.Get() == SessionLock::State::NoSession) return Classify(NoSessionBus);
  if (lock.Get() == SessionLock::State::Busy) return Classify(SessionBusy);
  SessionMounts mounts = ListShareMounts(session);
  interruptions.EndIfReceived();
  if (mounts.error) return Classify(NoSessionBus);
  switch (CheckServer(mounts.shares, path.server, path.share, request.identity, WorkgroupWhenAsked())) {
    case ServerState::OtherUser: return Classify(ConnectedWithOtherUser);
    case ServerState::Connected: return Classify(ConnectedWithSameUser);
    case ServerState::Free: break;
  }

  bool asked = false;
  GioError error = MountShare(session, request.uri, request.identity, request.password, &asked);
  if (!error && !asked) {
    if (std::optional<DWORD> refused = RefusedGivenPassword(request)) {
      for (const ShareMount& mount : MountsOf(ListShareMounts(session).shares, path.server, path.share))
        UnmountShare(session, MountUri(mount), /*force=*/true);
      return *refused;
    }
  }
  if (!error) WaitForFolder(session, interruptions, path);
  if (interruptions.Received()) {
    TakeDown(session, interruptions, path);
    interruptions.EndIfReceived();
  }
  if (!error) return Classify(Done);
  if (std::optional<DWORD> known = ClassifyMount(error))
    return *known == ERROR_LOGON_FAILURE ? ClassifyRefusal(request) : *known;
  return ClassifyByProbe(session, request);
}

}  // namespace LinuxNet
