#include <chrono>
#include <thread>

#include "ConnectionRules.h"
#include "GlibLog.h"
#include "GvfsSession.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
#include "OpenFiles.h"
#include "SessionLock.h"
#include "SmbAddress.h"
#include "Win32Api.h"

namespace LinuxNet {
namespace {

// A file closed a moment ago through the FUSE view is let go by gvfsd-fuse
// a moment later: channels still open are looked at again for this long.
constexpr std::chrono::milliseconds ClosingFiles{300};

// Whether anything uses the mount: a channel of its backend (an open file,
// through GIO or FUSE, whoever holds it), or a process with a working
// folder, root or descriptor in its FUSE view. What cannot be read counts
// as in use: a disconnect without force never guesses.
bool InUse(const ShareMount& mount) {
  if (mount.backend.empty()) return true;
  std::optional<int> pid = ConnectionPid(mount.backend);
  if (!pid) return true;
  using namespace std::chrono;
  auto deadline = steady_clock::now() + ClosingFiles;
  std::optional<int> channels = OpenChannels(*pid);
  while (channels && *channels > 0 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(20));
    channels = OpenChannels(*pid);
  }
  if (!channels || *channels > 0) return true;
  return HasOpenFiles(mount.localPath).value_or(true);
}

}  // namespace

DWORD CancelConnection(LPCWSTR name, bool force) {
  RouteGlibLog();
  std::optional<UncPath> path = ParseUnc(name ? std::u16string_view(name) : std::u16string_view());
  // Only a share root names a connection; a longer path or a device name
  // names none, nor does a name that would reach another share.
  if (!path || !path->exactRoot || !IsHostName(path->server) || !IsShareName(path->share))
    return Classify(Stage::Request, NotAShareRoot);

  SessionLock lock(path->server);
  if (lock.Get() == SessionLock::State::NoSession) return Classify(Stage::Session, NoSessionBus);
  if (lock.Get() == SessionLock::State::Busy) return Classify(Stage::Session, SessionBusy);
  SessionMounts session = ListShareMounts();
  if (session.error) return Classify(Stage::Session, NoSessionBus);
  std::vector<ShareMount> mounts = MountsOf(session.shares, path->server, path->share);
  if (mounts.empty()) return Classify(Stage::Request, NoSuchConnection);
  // GVfs itself refuses no unmount, whatever is open.
  if (!force)
    for (const ShareMount& mount : mounts)
      if (InUse(mount)) return Classify(Stage::Request, FilesOpenOnShare);

  for (const ShareMount& mount : mounts)
    if (GioResult error = UnmountShare(MountUri(mount), force))
      return *Classify(Stage::Unmount, DomainOf(error->domain), error->code);
  return Classify(Stage::Request, Done);
}

}  // namespace LinuxNet
