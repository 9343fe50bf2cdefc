// Which FUSE connections are a session's view, by the kernel's record of
// the processes that serve them. A path never says it: a tmpfs or another
// folder can be mounted over the view's mount point, in this mount
// namespace or another one, and a view detached with `umount -l` is at no
// path at all, while the processes in it still reach the share.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LinuxNet {

// The devices of the FUSE connections served by the gvfsd-fuse processes
// started for `view` (the folder gvfsd names as its view's: gvfsd gives
// gvfsd-fuse that same text on its command line). Each connection is the
// one the kernel records for the process's /dev/fuse descriptors; where
// the kernel keeps no such record, the process's own mount table gives the
// FUSE mount it made at `view`. nullopt when no such connection is found:
// no server, /proc or its descriptors unreadable.
std::optional<std::vector<dev_t>> ViewConnections(const std::string& view);

// The connection a /dev/fuse descriptor is attached to, from its
// /proc/PID/fdinfo text; nullopt when the text names none.
std::optional<dev_t> FuseConnectionOf(std::string_view fdinfo);

}  // namespace LinuxNet
