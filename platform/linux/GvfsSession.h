// The user's GVfs session: its SMB share mounts, and mounting, unmounting
// and querying through GIO. Every call blocks until GVfs answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SmbUri.h"

namespace LinuxNet {

// One smb-share mount as GVfs records it.
struct ShareMount {
  std::string server;
  std::string share;
  std::optional<std::string> user;  // absent: mounted without a user name
  std::optional<std::string> domain;
  std::string localPath;  // gvfsd-fuse's view of it; empty without FUSE
};

struct SessionMounts {
  bool reachable = false;  // false: no session bus, or no gvfsd on it
  std::vector<ShareMount> shares;
};

// Mounts with a port in their address are left out: no UNC path names them.
SessionMounts ListShareMounts();
std::vector<ShareMount> MountsOf(const SessionMounts& session, std::string_view server,
                                 std::string_view share);

std::string MountUri(const ShareMount& mount);
bool SameUser(const ShareMount& mount, const Identity& identity);

// What a GIO call answered: ok, or the error's code in the G_IO_ERROR domain
// (ioError false for errors of other domains, such as D-Bus's).
struct GioAnswer {
  bool ok = false;
  bool ioError = false;
  int code = 0;
};

// The password is given at the first question; a second one means it was
// refused and is answered ABORTED. Never asks the user.
GioAnswer MountShare(const std::string& uri, const Identity& identity, const std::string& password);
GioAnswer UnmountShare(const std::string& uri, bool force);

// nullopt when the location cannot be read; never mounts anything.
std::optional<bool> IsDirectory(const std::string& uri);

}  // namespace LinuxNet
