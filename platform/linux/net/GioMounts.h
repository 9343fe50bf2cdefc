// GIO's own calls on SMB shares: mounting one, unmounting one, and what a
// path in a mounted share is. GIO only: what the answers mean is decided by
// the callers. Each call is bounded (Bounds.h).
#pragma once

#include <string>

#include "GioError.h"
#include "Identity.h"
#include "Session.h"

namespace LinuxNet {

// The password is given at the first question (PasswordAnswers.h); asked,
// when given, tells whether GVfs asked for it at all.
GioError MountShare(Session& session, const std::string& uri, const Identity& identity, const std::string& password,
                    bool* asked = nullptr);
GioError UnmountShare(Session& session, const std::string& uri, bool force);

// Never mounts anything; Unreadable when the location cannot be read in time.
enum class PathKind { Directory, Other, Unreadable };
PathKind FindPathKind(Session& session, const std::string& uri);

}  // namespace LinuxNet
