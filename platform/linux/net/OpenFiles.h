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

#include <optional>
#include <string>

namespace LinuxNet {

// The open channels of a process; nullopt when its descriptors or the
// system's table of sockets cannot be read, or when the process is in
// another network namespace (the table shows only our own).
std::optional<int> OpenChannels(int pid);

// Whether a process has its working folder, its root, or a descriptor in a
// share's folder of the FUSE view (gvfsd-fuse's mount point holds one folder
// per mount). Objects are found by the view's device; one there that is not
// below another mount's folder counts, whatever path reaches it (a bind
// mount, a link in XDG_RUNTIME_DIR). Processes that cannot be inspected
// (another user's, which the view does not let in, or one not dumpable)
// are not counted: their files are seen as channels of the backend; a
// working folder holds none. nullopt when the view cannot be identified.
std::optional<bool> HasOpenFiles(const std::string& folder);

}  // namespace LinuxNet
