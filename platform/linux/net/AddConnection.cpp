#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "ConnectionRules.h"
#include "GvfsSession.h"
#include "Identity.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
#include "SmbAddress.h"
#include "SessionLock.h"
#include "SmbProbe.h"
#include "Utf8.h"
#include "Win32Api.h"

namespace LinuxNet {

namespace {

std::u16string_view Text(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

std::string LoginName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

// GVfs gave no telling code: ask the server directly, with the same
// credentials and the same escaped names.
DWORD ClassifyByProbe(const UncPath& path, const Identity& identity, const std::string& password) {
  std::optional<int> share = ProbeErrno(ShareUri(path.server, path.share), identity, password);
  if (!share) return Classify(Stage::Session, NoProbeLibrary);
  // ENOENT: no such share, or no such server; listing the server tells.
  if (*share != ENOENT) return *Classify(Stage::ShareProbe, Domain::Errno, *share);
  std::optional<int> server = ProbeErrno(ServerUri(path.server), identity, password);
  if (!server) return Classify(Stage::Session, NoProbeLibrary);
  return *Classify(Stage::ServerProbe, Domain::Errno, *server);
}

}  // namespace

// No dialog exists here: interactive and silent behave alike, neither asks.
DWORD AddConnection(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName) {
  if (!resource || !resource->lpRemoteName) return Classify(Stage::Request, NoRecord);
  if (resource->dwType != RESOURCETYPE_DISK && resource->dwType != RESOURCETYPE_ANY)
    return Classify(Stage::Request, OtherResourceType);
  if (!Text(resource->lpLocalName).empty()) return Classify(Stage::Request, LocalDeviceName);
  std::optional<UncPath> path = ParseUnc(Text(resource->lpRemoteName));
  if (!path) return Classify(Stage::Request, NotAShareName);
  if (!IsHostName(path->server)) return Classify(Stage::Request, NoServerName);
  if (!IsShareName(path->share) || !path->exactRoot) return Classify(Stage::Request, NotAShareName);
  std::string clearPassword = Platform::Utf16ToUtf8(Text(password));
  Identity identity = SplitUserName(Text(userName), Text(password), LoginName());
  if (!IsSendable(identity)) return Classify(Stage::Request, UnusableUserName);

  SessionLock lock;
  if (!lock.Held()) return Classify(Stage::Session, SessionBusy);
  SessionMounts session = ListShareMounts();
  if (session.error) return Classify(Stage::Session, NoSessionBus);
  switch (CheckServer(session.shares, path->server, path->share, identity)) {
    case ServerState::OtherUser: return Classify(Stage::Request, ConnectedWithOtherUser);
    case ServerState::Connected: return Classify(Stage::Request, ConnectedWithSameUser);
    case ServerState::Free: break;
  }

  GioResult error = MountShare(ShareUri(path->server, path->share, UserInfo(identity)), identity, clearPassword);
  if (!error) return Classify(Stage::Request, Done);
  if (std::optional<DWORD> known = Classify(Stage::Mount, DomainOf(error->domain), error->code)) return *known;
  return ClassifyByProbe(*path, identity, clearPassword);
}

}  // namespace LinuxNet
