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

// Whether this process's GIO reaches GVfs at all: smb:// among the schemes
// of its default VFS. GIO falls back to its local VFS without a word when
// its GVfs module is missing or turned off (GIO_USE_VFS=local), and also
// when that module cannot start: without room to spare (RequireRoom), that
// is the run's own failure, never an answer.
bool GioHasGvfs();

// Throws the run's own shortage (std::system_error) unless descriptors,
// address space and a thread, as GIO's GVfs client takes to start, can be
// had now: before a failure GIO gave no telling code for is read as the
// network's.
void RequireRoom();

// Never mounts anything; Unreadable when the location cannot be read in time.
enum class PathKind { Directory, Other, Unreadable };
PathKind FindPathKind(Session& session, const std::string& uri);

}  // namespace LinuxNet
