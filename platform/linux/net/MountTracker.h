// gvfsd's mount tracker, its own record of the session's mounts: the SMB
// share mounts, and whether gvfsd can mount SMB shares at all. Asking it
// also starts gvfsd.
#pragma once

#include <vector>

#include "GioError.h"
#include "Session.h"
#include "ShareMount.h"

namespace LinuxNet {

struct SessionMounts {
  GioError error;  // set: no session bus, or no gvfsd on it
  std::vector<ShareMount> shares;
};

// Mounts with a port in their address are left out: no UNC path names them.
// When this call is what starts gvfsd, mounts whose backends outlived the
// previous gvfsd are waited for (Bounds::Reregister).
SessionMounts ListShareMounts(Session& session);

// Whether gvfsd has a backend for SMB shares.
enum class SmbBackend { Present, Missing, Unknown };
SmbBackend FindSmbBackend(Session& session);

}  // namespace LinuxNet
