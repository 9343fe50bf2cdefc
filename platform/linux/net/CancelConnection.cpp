#include <chrono>
#include <thread>

#include "Bounds.h"
#include "ConnectionRules.h"
#include "GioMounts.h"
#include "GlibLog.h"
#include "MountTracker.h"
#include "NetCalls.h"
#include "NetOutcomes.h"
#include "OpenFiles.h"
#include "RequestTurn.h"
#include "Session.h"
#include "SessionBus.h"
#include "SmbAddress.h"
#include "Win32Api.h"

namespace LinuxNet {
namespace {

// Whether anything uses the mount: a channel of its backend (an open file,
// through GIO or FUSE, whoever holds it), or a process with a working
// folder, root, program or descriptor in its FUSE view. What cannot be
// read counts as in use: a disconnect without force never guesses. A file
// closed a moment ago through the FUSE view is let go by gvfsd-fuse a
// moment later: channels only it holds are looked at again for
// Bounds::ClosingFiles, and then the walk once more.
bool InUse(Session& session, const ShareMount& mount) {
  if (mount.backend.empty()) return true;
  std::optional<int> pid = ConnectionPid(session, mount.backend);
  if (!pid) return true;
  using namespace std::chrono;
  std::optional<Channels> channels = OpenChannels(*pid);
  if (!channels) return true;
  std::optional<ShareUse> use = ShareUseOf(mount.localPath, *channels);
  if (use != ShareUse::Unsettled) return use != ShareUse::Idle;
  // From the end of the walk: a long walk must not use up the wait.
  auto deadline = steady_clock::now() + Bounds::ClosingFiles;
  while (steady_clock::now() < deadline) {
    std::this_thread::sleep_for(Bounds::ClosingFilesPoll);
    channels = OpenChannels(*pid);
    if (!channels) return true;
    if (channels->empty()) return ShareUseOf(mount.localPath, *channels) != ShareUse::Idle;
  }
  return true;
}

}  // namespace

DWORD CancelConnection(Session& session, LPCWSTR name, bool force) {
  RouteGlibLog();
  std::optional<UncPath> path = ParseUnc(name ? std::u16string_view(name) : std::u16string_view());
  // Only a share root names a connection; a longer path or a device name
  // names none, nor does a name that would reach another share.
  if (!path || !path->exactRoot || !IsHostName(path->server) || !IsShareName(path->share))
    return Classify(NotAShareRoot);

  // A signal before the unmount leaves the share mounted; one during it
  // waits for it to finish. Either way the run then ends by that signal
  // when the turn ends, whatever this returns.
  RequestTurn turn(session, *path);
  if (std::optional<DWORD> denied = turn.Denied()) return *denied;
  std::vector<ShareMount> mounts = MountsOf(turn.Listed(), path->server, path->share);
  if (mounts.empty()) return Classify(NoSuchConnection);
  // GVfs itself refuses no unmount, whatever is open.
  if (!force)
    for (const ShareMount& mount : mounts)
      if (InUse(session, mount)) return Classify(FilesOpenOnShare);
  if (std::optional<DWORD> interrupted = turn.Interrupted()) return *interrupted;

  session.SetFinishing(true);
  for (const ShareMount& mount : mounts)
    if (GioError error = UnmountShare(session, MountUri(mount), force))
      return GioHasGvfs() ? ClassifyUnmount(error) : Classify(NoGvfsClient);
  return Classify(Done);
}

}  // namespace LinuxNet
