#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "ConnectionRules.h"
#include "GioMounts.h"
#include "GlibLog.h"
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

// GVfs gave no telling code. A gvfsd without its SMB backend says so in its
// list of mount types; otherwise ask the server directly, with the same
// credentials and the same escaped names.
DWORD ClassifyByProbe(Session& session, const ShareRequest& request) {
  if (FindSmbBackend(session) == SmbBackend::Missing) return Classify(NoSmbBackend);
  const UncPath& path = request.path;
  std::optional<int> share = ProbeErrno(ShareUri(path.server, path.share), request.identity, request.password);
  if (!share) return Classify(NoProbeLibrary);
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

}  // namespace

// No dialog exists here: interactive and silent behave alike, neither asks.
DWORD AddConnection(Session& session, const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName) {
  RouteGlibLog();
  RequestReading read = ReadShareRequest(resource, password, userName, LoginName());
  if (read.IsRefused()) return read.Refusal();
  const ShareRequest& request = read.Request();
  const UncPath& path = request.path;

  SessionLock lock(session, path.server);
  if (lock.Get() == SessionLock::State::NoSession) return Classify(NoSessionBus);
  if (lock.Get() == SessionLock::State::Busy) return Classify(SessionBusy);
  SessionMounts mounts = ListShareMounts(session);
  if (mounts.error) return Classify(NoSessionBus);
  switch (CheckServer(mounts.shares, path.server, path.share, request.identity, WorkgroupWhenAsked())) {
    case ServerState::OtherUser: return Classify(ConnectedWithOtherUser);
    case ServerState::Connected: return Classify(ConnectedWithSameUser);
    case ServerState::Free: break;
  }

  GioError error = MountShare(session, request.uri, request.identity, request.password);
  if (!error) return Classify(Done);
  if (std::optional<DWORD> known = ClassifyMount(error)) return *known;
  return ClassifyByProbe(session, request);
}

}  // namespace LinuxNet
