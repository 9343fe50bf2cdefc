#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "Bounds.h"
#include "ConnectionRules.h"
#include "FolderProbe.h"
#include "GioMounts.h"
#include "GlibLog.h"
#include "Interruptions.h"
#include "MountTracker.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
#include "RequestTurn.h"
#include "Session.h"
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
DWORD ClassifyRefusal(Session& session, const ShareRequest& request) {
  if (request.identity.anonymous) return ClassifyLogonProbe(EACCES);
  ProbeAnswer server = ProbeWhileListening(session, ServerUri(request.path.server), request.identity, request.password);
  if (server.interrupted) return Classify(Interrupted);
  return ClassifyLogonProbe(server.error.value_or(EACCES));
}

// GVfs gave no telling code. A GIO without GVfs says so in its schemes, a
// gvfsd without its SMB backend in its list of mount types; otherwise ask the server directly, with the same
// credentials and the same escaped names.
DWORD ClassifyByProbe(Session& session, const ShareRequest& request) {
  if (!GioHasGvfs()) return Classify(NoGvfsClient);
  if (FindSmbBackend(session) == SmbBackend::Missing) return Classify(NoSmbBackend);
  const UncPath& path = request.path;
  ProbeAnswer share =
      ProbeWhileListening(session, ShareUri(path.server, path.share), request.identity, request.password);
  if (share.interrupted) return Classify(Interrupted);
  if (!share.error) return Classify(NoProbeLibrary);
  // The share opens: the mount failed here, perhaps for want of room.
  if (*share.error == 0) RequireRoom();
  if (*share.error == EACCES || *share.error == EPERM) return ClassifyRefusal(session, request);
  // ENOENT: no such share, or no such server; listing the server tells.
  if (*share.error != ENOENT) return ClassifyShareProbe(*share.error);
  ProbeAnswer server = ProbeWhileListening(session, ServerUri(path.server), request.identity, request.password);
  if (server.interrupted) return Classify(Interrupted);
  if (!server.error) return Classify(NoProbeLibrary);
  return ClassifyServerProbe(*server.error);
}

// The workgroup, learnt the first time a comparison asks for it.
DefaultDomain WorkgroupWhenAsked() {
  return [known = std::optional<std::string>()]() mutable {
    if (!known) known = SmbWorkgroup().value_or("");
    return *known;
  };
}

// GVfs logs on with a password the session's keyring holds for the user
// and server (saved by a file manager's "remember forever") before it asks
// for one: such a mount says nothing of the password given, which may be
// wrong. That one is then put to the server directly, and only a share
// that opens with it shows it right. Anything else is the answer, and the
// mount goes again: refused, no answer within the probe's bound, no
// libsmbclient to ask with. A guest connection has no password to put.
std::optional<DWORD> UnprovenGivenPassword(Session& session, const ShareRequest& request) {
  if (request.identity.anonymous) return std::nullopt;
  ProbeAnswer answer = ProbeWhileListening(session, ShareUri(request.path.server, request.path.share), request.identity,
                                           request.password);
  if (answer.interrupted) return Classify(Interrupted);
  if (!answer.error) return Classify(NoProbeLibrary);
  if (*answer.error == EACCES || *answer.error == EPERM) return ClassifyRefusal(session, request);
  if (*answer.error != 0) return ClassifyShareProbe(*answer.error);
  return std::nullopt;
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

  RequestTurn turn(session, path);
  if (std::optional<DWORD> denied = turn.Denied()) return *denied;
  switch (CheckServer(turn.Listed(), path.server, path.share, request.identity, WorkgroupWhenAsked())) {
    case ServerState::OtherUser: return Classify(ConnectedWithOtherUser);
    case ServerState::Connected: return Classify(ConnectedWithSameUser);
    case ServerState::Free: break;
  }

  MadeMount& mount = turn.Mount();
  mount.Asking();
  bool asked = false;
  GioError error = MountShare(session, request.uri, request.identity, request.password, &asked);
  mount.Asked(error);
  if (std::optional<DWORD> interrupted = turn.Interrupted()) return *interrupted;
  if (error) {
    if (std::optional<DWORD> known = ClassifyMount(error))
      return *known == ERROR_LOGON_FAILURE ? ClassifyRefusal(session, request) : *known;
    return ClassifyByProbe(session, request);
  }
  if (!asked)
    if (std::optional<DWORD> unproven = UnprovenGivenPassword(session, request)) return *unproven;
  WaitForFolder(session, turn.Signals(), path);
  mount.Keep();
  return Classify(Done);
}

}  // namespace LinuxNet
