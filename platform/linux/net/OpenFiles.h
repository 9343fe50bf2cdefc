// What keeps a share in use. GVfs refuses no unmount, so a disconnect that
// must not cut a file open looks here first: the backend's channels
// (BackendChannels.h), and what processes hold in the FUSE view.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "BackendChannels.h"

namespace LinuxNet {

enum class ShareUse {
  Idle,
  // A process has its working folder, root, program or a descriptor in the
  // share's folder of the FUSE view, or holds the other end of a channel
  // and is not a FUSE server: a program with a file open through GIO.
  InUse,
  // Channels whose other end only a FUSE server holds, or no process the
  // walk can read: a file still open through the view by a process that
  // cannot be inspected, a mapping whose descriptor is closed, or a file
  // closed a moment ago that gvfsd-fuse has not let go of yet.
  Unsettled,
};

// A share's folder in the FUSE view: the devices of the view's FUSE
// connections (ViewServers.h), and the folder's name in the view's root.
struct ViewFolder {
  std::vector<dev_t> devices;
  std::string name;
};

// What uses a share, from one walk of /proc that stops at the first user.
// Objects of the FUSE view are found by the view's device, whatever path
// reaches it (a bind mount, another mount namespace, a link in
// XDG_RUNTIME_DIR, a view detached or with a folder mounted over it): one
// there counts unless the kernel's record of the mount it is reached
// through places it in another share's folder or the view's own
// (ViewPlaces.h). Only what is on that device has its path and mount
// looked at. Processes that cannot be inspected (another user's, which the
// view does not let in, or one not dumpable) are not counted: their files
// are seen as channels of the backend; a working folder holds none. No
// folder means no FUSE view. nullopt when /proc or our mount table cannot
// be read.
std::optional<ShareUse> ShareUseIn(const std::optional<ViewFolder>& view, const Channels& channels);

// The same for the folder gvfsd gives as the share's in the FUSE view
// (empty: no view), its view found by the processes that serve it; nullopt
// also when no connection serves that view, since a view that cannot be
// found could still be reached.
std::optional<ShareUse> ShareUseOf(const std::string& folder, const Channels& channels);

}  // namespace LinuxNet
