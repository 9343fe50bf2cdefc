#include "ConnectionRules.h"
#include "GvfsSession.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
#include "OpenFiles.h"
#include "SessionLock.h"
#include "SmbAddress.h"
#include "Win32Api.h"

namespace LinuxNet {

DWORD CancelConnection(LPCWSTR name, bool force) {
  std::optional<UncPath> path = ParseUnc(name ? std::u16string_view(name) : std::u16string_view());
  // Only a share root names a connection; a longer path or a device name
  // names none.
  if (!path || !path->exactRoot || !IsHostName(path->server) || !IsShareName(path->share))
    return Classify(Stage::Request, NotAShareRoot);

  SessionLock lock;
  if (!lock.Held()) return Classify(Stage::Session, SessionBusy);
  SessionMounts session = ListShareMounts();
  if (session.error) return Classify(Stage::Session, NoSessionBus);
  std::vector<ShareMount> mounts = MountsOf(session.shares, path->server, path->share);
  if (mounts.empty()) return Classify(Stage::Request, NoSuchConnection);
  // Files open through the FUSE view make the share busy as open handles
  // do on Windows; GVfs itself only counts its own clients' handles.
  if (!force)
    for (const ShareMount& mount : mounts)
      if (HasOpenFiles(mount.localPath)) return Classify(Stage::Request, FilesOpenOnShare);

  for (const ShareMount& mount : mounts)
    if (GioResult error = UnmountShare(MountUri(mount), force))
      return *Classify(Stage::Unmount, DomainOf(error->domain), error->code);
  return Classify(Stage::Request, Done);
}

}  // namespace LinuxNet
