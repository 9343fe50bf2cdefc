// The channels of a mount's backend process, from the kernel's table of
// unix sockets (sock_diag over netlink, what `ss -x` reads).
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
#include <vector>

namespace LinuxNet {

// A process's open channels, each by the inode of the socket at its other
// end (sorted); nullopt when its descriptors or the system's table of
// sockets cannot be read, or when the process is in another network
// namespace (the table shows only our own).
using Channels = std::vector<std::uint64_t>;
std::optional<Channels> OpenChannels(int pid);

// The inodes of a process's sockets, by the kernel's record of each
// descriptor; nullopt when its descriptors cannot be read.
std::optional<std::vector<std::uint64_t>> SocketsOf(int pid);

// The inode of the socket at the other end of the unix socket `inode`: 0
// when it is not connected, nullopt when the table cannot be read or does
// not hold it.
std::optional<std::uint32_t> UnixPeerOf(std::uint64_t inode);

}  // namespace LinuxNet
