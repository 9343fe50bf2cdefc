// The user's GVfs session through GIO: its SMB share mounts, mounting,
// unmounting and querying. GIO only: what the answers mean is decided by
// the callers. Every call blocks, within a bound of its own (SessionBounds
// below); a bound that runs out answers G_IO_ERROR_TIMED_OUT. When the bus
// or gvfsd is what did not answer, every later call of the run answers so at
// once: a session that stopped answering costs one wait.
#pragma once

#include <glib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Identity.h"
#include "ShareMount.h"

namespace LinuxNet {

namespace SessionBounds {
using std::chrono::milliseconds;
inline constexpr milliseconds BusConnect{3000};  // the session bus handshake
inline constexpr milliseconds BusCall{3000};     // each call to the bus or to gvfsd
inline constexpr milliseconds Mount{30000};      // gvfsd-smb gives up on a silent server after 20 s
inline constexpr milliseconds Unmount{10000};
inline constexpr milliseconds Query{3000};       // attributes of a path in a mounted share
inline constexpr milliseconds Reregister{1000};  // mounts surviving a gvfsd restart come back
}  // namespace SessionBounds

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
// When this call is what starts gvfsd, mounts whose backends outlived the
// previous gvfsd are waited for.
SessionMounts ListShareMounts();

// The password is given at the first question; a second one means it was
// refused and is answered ABORTED. Never asks the user.
GioResult MountShare(const std::string& uri, const Identity& identity, const std::string& password);
GioResult UnmountShare(const std::string& uri, bool force);

// nullopt when the location cannot be read in time; never mounts anything.
std::optional<bool> IsDirectory(const std::string& uri);

// The process behind a connection of the session bus (a mount's backend is
// the bus name the mount list gives); nullopt when the bus cannot tell.
std::optional<int> ConnectionPid(const std::string& busName);

// Whether gvfsd has a backend for SMB shares; nullopt when it cannot tell.
std::optional<bool> CanMountShares();

// A well-known name of the session bus, asked for in the queue and waited
// for up to wait; the bus gives it back when the process ends, however it
// ends. No other user can connect to a user's session bus.
enum class NameRequest { Owned, Busy, NoBus };
NameRequest OwnName(const std::string& name, std::chrono::milliseconds wait);
void DisownName(const std::string& name);

}  // namespace LinuxNet
