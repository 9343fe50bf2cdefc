#include <pwd.h>
#include <unistd.h>

#include "GvfsSession.h"
#include "NetOutcomes.h"
#include "SmbProbe.h"
#include "SmbUri.h"
#include "Utf8.h"
#include "Win32Api.h"

using namespace LinuxNet;

namespace {

std::u16string_view Text(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

std::string LoginName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

// GVfs said only "failed": ask the server directly, with the same
// credentials and the same escaped names.
DWORD ClassifyByProbe(const UncPath& path, const Identity& identity, const std::string& password) {
  Identity none;
  none.anonymous = true;
  std::optional<int> share = ProbeErrno(ShareUri(path.server, path.share, none), identity, password);
  if (!share) return Classify(Stage::Session, NoProbeLibrary);
  DWORD result = Classify(Stage::ShareProbe, *share);
  if (result != AskServerProbe) return result;
  std::optional<int> server = ProbeErrno("smb://" + EscapeComponent(path.server) + "/", identity, password);
  if (!server) return Classify(Stage::Session, NoProbeLibrary);
  return Classify(Stage::ServerProbe, *server);
}

}  // namespace

DWORD WNetAddConnection3W(HWND, LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR userName, DWORD) {
  // No dialog exists here: interactive and silent behave alike, neither asks.
  if (!resource || !resource->lpRemoteName) return Classify(Stage::Request, NoRecord);
  if (resource->dwType != RESOURCETYPE_DISK && resource->dwType != RESOURCETYPE_ANY)
    return Classify(Stage::Request, OtherResourceType);
  if (!Text(resource->lpLocalName).empty()) return Classify(Stage::Request, LocalDeviceName);

  std::optional<UncPath> path = ParseUnc(Text(resource->lpRemoteName));
  if (!path) return Classify(Stage::Request, NotAShareName);
  if (!IsPlainName(path->server)) return Classify(Stage::Request, NoServerName);
  if (!IsPlainName(path->share) || !path->exactRoot) return Classify(Stage::Request, NotAShareName);

  std::string clearPassword = Platform::Utf16ToUtf8(Text(password));
  Identity identity = SplitUserName(Text(userName), Text(password), LoginName());

  SessionMounts session = ListShareMounts();
  if (!session.reachable) return Classify(Stage::Session, NoSessionBus);
  // As on Windows, one user name per server: a mount of the same share for
  // the same user is this connection; any other user on the server conflicts.
  bool connected = false;
  for (const ShareMount& mount : session.shares) {
    if (!SameName(mount.server, path->server)) continue;
    if (!SameUser(mount, identity)) return Classify(Stage::Request, ConnectedWithOtherUser);
    if (SameName(mount.share, path->share)) connected = true;
  }
  if (connected) return Classify(Stage::Request, ConnectedWithSameUser);

  GioAnswer answer = MountShare(ShareUri(path->server, path->share, identity), identity, clearPassword);
  if (answer.ok) return Classify(Stage::Request, Done);
  if (!answer.ioError) return Classify(Stage::Session, NoSessionBus);
  DWORD result = Classify(Stage::Mount, answer.code);
  return result == AskShareProbe ? ClassifyByProbe(*path, identity, clearPassword) : result;
}
