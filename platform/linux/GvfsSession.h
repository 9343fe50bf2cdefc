// The user's GVfs session through GIO: its SMB share mounts, mounting,
// unmounting and querying. GIO only: what the answers mean is decided by
// the callers. Every call blocks until GVfs answers.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "Identity.h"
#include "ShareMount.h"

namespace LinuxNet {

// A failed call's GError, without its message: gvfsd translates messages,
// so only the domain and the code are ever looked at.
struct GioError {
  GQuark domain = 0;
  int code = 0;
};

// nullopt: the call succeeded.
using GioResult = std::optional<GioError>;

struct SessionMounts {
  GioResult error;  // set: no session bus, or no gvfsd on it
  std::vector<ShareMount> shares;
};

// Mounts with a port in their address are left out: no UNC path names them.
SessionMounts ListShareMounts();

// The password is given at the first question; a second one means it was
// refused and is answered ABORTED. Never asks the user.
GioResult MountShare(const std::string& uri, const Identity& identity, const std::string& password);
GioResult UnmountShare(const std::string& uri, bool force);

// nullopt when the location cannot be read; never mounts anything.
std::optional<bool> IsDirectory(const std::string& uri);

}  // namespace LinuxNet
