// What keeps a share in use. GVfs refuses no unmount, so a disconnect that
// must not cut a file open looks here first.
//
// Every open file of a GVfs mount, whoever opened it (a GIO program, or
// any program through the FUSE view, where gvfsd-fuse is the client), is a
// channel of the mount's backend process: one end of a socketpair, unnamed
// on both sides, held by the backend while the file is open. Its other
// sockets are not channels: the session bus connection (the bus's end is
// named), the socket it listens on and the peer-to-peer connections
// accepted there (named at the backend's end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LinuxNet {

// A process's open channels, each by the inode of the socket at its other
// end (sorted); nullopt when its descriptors or the system's table of
// sockets cannot be read, or when the process is in another network
// namespace (the table shows only our own).
using Channels = std::vector<std::uint64_t>;
std::optional<Channels> OpenChannels(int pid);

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

// What uses a share, from one walk of /proc that stops at the first user.
// Objects of the FUSE view (gvfsd-fuse's mount point holds one folder per
// mount) are found by the view's device, whatever path reaches it (a bind
// mount, another mount namespace, a link in XDG_RUNTIME_DIR): one there
// counts unless the kernel's record of the mount it is reached through
// places it in another share's folder or the view's own (ViewPlaces.h).
// Only what is on that device has its path and mount looked at.
// Processes that cannot be inspected (another user's, which the view does
// not let in, or one not dumpable) are not counted: their files are seen
// as channels of the backend; a working folder holds none. An empty folder
// means no FUSE view. nullopt when the view cannot be identified.
std::optional<ShareUse> ShareUseOf(const std::string& folder, const Channels& channels);

}  // namespace LinuxNet
