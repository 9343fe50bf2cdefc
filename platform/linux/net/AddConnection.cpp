#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "ConnectionRules.h"
#include "GlibLog.h"
#include "GvfsSession.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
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
DWORD ClassifyByProbe(const ShareRequest& request) {
  if (CanMountShares() == false) return Classify(Stage::Session, NoSmbBackend);
  const UncPath& path = request.path;
  std::optional<int> share = ProbeErrno(ShareUri(path.server, path.share), request.identity, request.password);
  if (!share) return Classify(Stage::Session, NoProbeLibrary);
  // ENOENT: no such share, or no such server; listing the server tells.
  if (*share != ENOENT) return *Classify(Stage::ShareProbe, Domain::Errno, *share);
  std::optional<int> server = ProbeErrno(ServerUri(path.server), request.identity, request.password);
  if (!server) return Classify(Stage::Session, NoProbeLibrary);
  return *Classify(Stage::ServerProbe, Domain::Errno, *server);
}

// Learnt once, and only when a comparison needs it.
DefaultDomain Workgroup() {
  return [known = std::optional<std::string>()]() mutable {
    if (!known) known = SmbWorkgroup().value_or("");
    return *known;
  };
}

}  // namespace

// No dialog exists here: interactive and silent behave alike, neither asks.
DWORD AddConnection(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName) {
  RouteGlibLog();
  std::variant<DWORD, ShareRequest> read = ReadShareRequest(resource, password, userName, LoginName());
  if (const DWORD* refused = std::get_if<DWORD>(&read)) return *refused;
  const ShareRequest& request = std::get<ShareRequest>(read);
  const UncPath& path = request.path;

  SessionLock lock(path.server);
  if (lock.Get() == SessionLock::State::NoSession) return Classify(Stage::Session, NoSessionBus);
  if (lock.Get() == SessionLock::State::Busy) return Classify(Stage::Session, SessionBusy);
  SessionMounts session = ListShareMounts();
  if (session.error) return Classify(Stage::Session, NoSessionBus);
  switch (CheckServer(session.shares, path.server, path.share, request.identity, Workgroup())) {
    case ServerState::OtherUser: return Classify(Stage::Request, ConnectedWithOtherUser);
    case ServerState::Connected: return Classify(Stage::Request, ConnectedWithSameUser);
    case ServerState::Free: break;
  }

  GioResult error = MountShare(request.uri, request.identity, request.password);
  if (!error) return Classify(Stage::Request, Done);
  if (std::optional<DWORD> known = Classify(Stage::Mount, DomainOf(error->domain), error->code)) return *known;
  return ClassifyByProbe(request);
}

}  // namespace LinuxNet
