#include "NetOutcomes.h"

#include <gio/gio.h>

#include <cerrno>
#include <system_error>

namespace LinuxNet {
namespace {

using enum Stage;
using enum Domain;

// Mount has no catch-all for G_IO_ERROR: a code no row names (FAILED,
// NOT_SUPPORTED for an address GVfs refuses, TIMED_OUT from GVfs or from our
// own bound, ...) makes the caller ask the server through libsmbclient. So does ENOENT of the share probe: no such
// share, or no such host, which the server probe tells apart.
constexpr Outcome Table[] = {
    {Request, Own, Done, NO_ERROR, "connected, or disconnected"},
    {Request, Own, NoRecord, ERROR_INVALID_PARAMETER, "no connection record"},
    {Request, Own, OtherResourceType, ERROR_BAD_DEV_TYPE, "resource type other than disk (or any)"},
    {Request, Own, LocalDeviceName, ERROR_BAD_DEVICE, "a local device name: Linux has no drive letters"},
    {Request, Own, NoServerName, ERROR_BAD_NETPATH,
     "no server name, one no Windows host can have, or one that would reach another server"},
    {Request, Own, NotAShareName, ERROR_BAD_NET_NAME,
     "not \\\\server\\share: no share, more after it, or a name that would reach another share"},
    {Request, Own, NotADiskShare, ERROR_BAD_DEV_TYPE, "IPC$: the server's channel for remote calls, not a disk"},
    {Request, Own, ConnectedWithSameUser, NO_ERROR, "the share is already mounted for the same user and domain"},
    {Request, Own, ConnectedWithOtherUser, ERROR_SESSION_CREDENTIAL_CONFLICT,
     "the server already has a mount for another user (or for none)"},
    {Request, Own, NotAShareRoot, ERROR_NOT_CONNECTED, "disconnect: the name is not exactly \\\\server\\share"},
    {Request, Own, NoSuchConnection, ERROR_NOT_CONNECTED, "disconnect: no GVfs mount of that share"},
    {Request, Own, FilesOpenOnShare, ERROR_OPEN_FILES,
     "disconnect, force false: the mount's backend serves an open file, a process has its working or "
     "root folder in the FUSE view, or what the share holds open cannot be read"},
    {Request, Own, UnusableUserName, ERROR_LOGON_FAILURE, "a user or domain name that is not valid UTF-8"},
    {Session, Own, SessionBusy, ERROR_BUSY, "another run of the same session held its mounts for the whole wait"},
    {Session, Own, NoSessionBus, ERROR_NO_NETWORK, "no session bus, or no gvfsd on it"},
    {Session, Own, NoSmbBackend, ERROR_NO_NETWORK, "gvfsd runs without its SMB backend"},
    {Session, Own, NoGvfsClient, ERROR_NO_NETWORK,
     "GIO here reaches no GVfs: its module missing or turned off, gvfsd on the bus or not"},
    {Session, Own, NoProbeLibrary, ERROR_UNEXP_NET_ERR, "GVfs failed and libsmbclient cannot be loaded"},
    // Never seen: the run then ends by the signal that came (Interruptions.h).
    {Session, Own, Interrupted, ERROR_CANCELLED, "a signal asked the run to stop"},
    {Mount, GioIo, G_IO_ERROR_ALREADY_MOUNTED, NO_ERROR, "mounted meanwhile, for the same user"},
    {Mount, GioIo, G_IO_ERROR_FAILED_HANDLED, ERROR_LOGON_FAILURE,
     "a second password question (answered ABORTED): credentials refused"},
    {Mount, GioIo, G_IO_ERROR_PERMISSION_DENIED, ERROR_LOGON_FAILURE, "credentials refused"},
    {Mount, GioIo, G_IO_ERROR_NOT_FOUND, ERROR_BAD_NET_NAME, "no such share"},
    // Not reached: GVfs's smb backend reports every failed connection as G_IO_ERROR_FAILED.
    {Mount, GioIo, G_IO_ERROR_HOST_NOT_FOUND, ERROR_BAD_NETPATH, "unknown host"},
    // Not reached: GVfs's smb backend reports every failed connection as G_IO_ERROR_FAILED.
    {Mount, GioIo, G_IO_ERROR_HOST_UNREACHABLE, ERROR_BAD_NETPATH, "host unreachable"},
    // Not reached: GVfs's smb backend reports every failed connection as G_IO_ERROR_FAILED.
    {Mount, GioIo, G_IO_ERROR_NETWORK_UNREACHABLE, ERROR_BAD_NETPATH, "network unreachable"},
    // Not reached: GVfs's smb backend reports every failed connection as G_IO_ERROR_FAILED.
    {Mount, GioIo, G_IO_ERROR_CONNECTION_REFUSED, ERROR_BAD_NETPATH, "nothing listening"},
    // Never seen either: only a signal cancels a mount.
    {Mount, GioIo, G_IO_ERROR_CANCELLED, ERROR_CANCELLED, "cancelled by a signal"},
    // Not reached: no gvfsd fails the mount list first; gvfsd gone mid-mount gives NoReply.
    {Mount, DBus, G_DBUS_ERROR_SERVICE_UNKNOWN, ERROR_NO_NETWORK, "gvfsd went away"},
    // Not reached: no gvfsd fails the mount list first; gvfsd gone mid-mount gives NoReply.
    {Mount, DBus, G_DBUS_ERROR_NAME_HAS_NO_OWNER, ERROR_NO_NETWORK, "gvfsd went away"},
    // Not reached: a session bus killed during a mount gives no such error (GVfs 1.50: "(59)").
    {Mount, DBus, G_DBUS_ERROR_DISCONNECTED, ERROR_NO_NETWORK, "the session bus went away"},
    {Mount, DBus, AnyCode, ERROR_UNEXP_NET_ERR, "anything else"},
    {Mount, Other, AnyCode, ERROR_UNEXP_NET_ERR, "anything else"},
    {ShareProbe, Errno, 0, ERROR_UNEXP_NET_ERR, "the share opens directly: the mount failed while the server answers"},
    {ShareProbe, Errno, EACCES, ERROR_LOGON_FAILURE, "credentials refused"},
    {ShareProbe, Errno, EPERM, ERROR_LOGON_FAILURE, "credentials refused"},
    {ShareProbe, Errno, ECONNREFUSED, ERROR_BAD_NETPATH, "nothing listening"},
    {ShareProbe, Errno, ETIMEDOUT, ERROR_BAD_NETPATH, "no answer"},
    {ShareProbe, Errno, EHOSTUNREACH, ERROR_BAD_NETPATH, "host unreachable"},
    {ShareProbe, Errno, ENETUNREACH, ERROR_BAD_NETPATH, "network unreachable"},
    // Not reached: Samba reads ICMP host-unknown (EHOSTDOWN) as access denied, EACCES.
    {ShareProbe, Errno, EHOSTDOWN, ERROR_BAD_NETPATH, "host down"},
    {ShareProbe, Errno, EINVAL, ERROR_BAD_NETPATH, "not a name a server can have"},
    {ShareProbe, Errno, AnyCode, ERROR_UNEXP_NET_ERR, "anything else"},
    {ServerProbe, Errno, ENOENT, ERROR_BAD_NETPATH, "unknown host"},
    {ServerProbe, Errno, ECONNREFUSED, ERROR_BAD_NETPATH, "unknown host (tried as a workgroup)"},
    // Not reached: the share probe meets an unreachable server first, unless it goes in between.
    {ServerProbe, Errno, ETIMEDOUT, ERROR_BAD_NETPATH, "no answer"},
    // Not reached: the share probe meets an unreachable server first, unless it goes in between.
    {ServerProbe, Errno, EHOSTUNREACH, ERROR_BAD_NETPATH, "host unreachable"},
    // Not reached: the share probe meets an unreachable server first, unless it goes in between.
    {ServerProbe, Errno, ENETUNREACH, ERROR_BAD_NETPATH, "network unreachable"},
    // Not reached: Samba reads ICMP host-unknown (EHOSTDOWN) as access denied, EACCES.
    {ServerProbe, Errno, EHOSTDOWN, ERROR_BAD_NETPATH, "host down"},
    {ServerProbe, Errno, EINVAL, ERROR_BAD_NETPATH, "not a name a server can have"},
    {ServerProbe, Errno, AnyCode, ERROR_BAD_NET_NAME, "the server answers: the share is what is missing"},
    {LogonProbe, Errno, 0, ERROR_ACCESS_DENIED,
     "the server takes the credentials and refuses the share: its folder, or this user's right to it"},
    {LogonProbe, Errno, AnyCode, ERROR_LOGON_FAILURE, "credentials refused"},
    // Not reached: GVfs 1.50 unmounts a share in use at once; open files are found before.
    {Unmount, GioIo, G_IO_ERROR_BUSY, ERROR_OPEN_FILES, "files open on the share, force false"},
    {Unmount, GioIo, G_IO_ERROR_NOT_MOUNTED, ERROR_NOT_CONNECTED, "unmounted meanwhile"},
    {Unmount, GioIo, AnyCode, ERROR_UNEXP_NET_ERR, "anything else"},
    {Unmount, DBus, G_DBUS_ERROR_UNKNOWN_OBJECT, ERROR_NOT_CONNECTED, "unmounted meanwhile by another client"},
    // Not reached: the unmount is a call to the backend, which gvfsd going away leaves waiting.
    {Unmount, DBus, G_DBUS_ERROR_SERVICE_UNKNOWN, ERROR_NO_NETWORK, "gvfsd went away"},
    // Not reached: a session bus killed during an unmount gives no such error (GVfs 1.50: "(59)").
    {Unmount, DBus, G_DBUS_ERROR_DISCONNECTED, ERROR_NO_NETWORK, "the session bus went away"},
    {Unmount, DBus, AnyCode, ERROR_UNEXP_NET_ERR, "anything else"},
    {Unmount, Other, AnyCode, ERROR_UNEXP_NET_ERR, "anything else"},
};

// GIO reads both EMFILE and ENFILE as TOO_MANY_OPEN_FILES. ENOMEM it
// reads as NO_SPACE, which is also a full disk on the server: a memory
// shortage of GLib's own ends the run through its log instead (GlibLog.h).
constexpr Shortage Shortages[] = {
    {GioIo, G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE, "no descriptor left: a socket, a pipe, an eventfd"},
    {DBus, G_DBUS_ERROR_NO_MEMORY, ENOMEM, "the bus or a peer ran out of memory"},
    {Errno, EMFILE, EMFILE, "no descriptor left for this process"},
    {Errno, ENFILE, ENFILE, "no descriptor left on the machine"},
    {Errno, ENOMEM, ENOMEM, "no memory left"},
};

constexpr bool HasCatchAll(Stage stage, Domain domain) {
  for (const Outcome& row : Table)
    if (row.stage == stage && row.domain == domain && row.code == AnyCode) return true;
  return false;
}
static_assert(HasCatchAll(ShareProbe, Errno) && HasCatchAll(ServerProbe, Errno) && HasCatchAll(LogonProbe, Errno));
static_assert(HasCatchAll(Unmount, GioIo) && HasCatchAll(Unmount, DBus) && HasCatchAll(Unmount, Other));
static_assert(HasCatchAll(Mount, DBus) && HasCatchAll(Mount, Other), "only G_IO_ERROR is left to the probe");

constexpr bool EachOwnOutcomeHasOneRow() {
  for (int outcome = 0; outcome < OwnOutcomeCount; ++outcome) {
    int rows = 0;
    for (const Outcome& row : Table) rows += row.domain == Own && row.code == outcome;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(EachOwnOutcomeHasOneRow(), "an outcome of ours without its row, or with two");

// The first row of the stage that names the domain and code.
constexpr const Outcome* Find(Stage stage, Domain domain, int code) {
  for (const Outcome& row : Table)
    if (row.stage == stage && row.domain == domain && (row.code == code || row.code == AnyCode)) return &row;
  return nullptr;
}

// Only for the pairs whose catch-all is asserted above.
DWORD Caught(Stage stage, Domain domain, int code) { return Find(stage, domain, code)->result; }

}  // namespace

std::span<const Outcome> OutcomeTable() { return Table; }

std::optional<DWORD> Classify(Stage stage, Domain domain, int code) {
  if (const Outcome* row = Find(stage, domain, code)) return row->result;
  return std::nullopt;
}

DWORD Classify(OwnOutcome outcome) {
  for (const Outcome& row : Table)
    if (row.domain == Own && row.code == outcome) return row.result;
  return ERROR_UNEXP_NET_ERR;  // not reached: every outcome has its row
}

std::optional<DWORD> ClassifyMount(GioError error) { return Classify(Mount, DomainOf(error.domain), error.code); }
DWORD ClassifyShareProbe(int error) { return Caught(ShareProbe, Errno, error); }
DWORD ClassifyServerProbe(int error) { return Caught(ServerProbe, Errno, error); }
DWORD ClassifyLogonProbe(int error) { return Caught(LogonProbe, Errno, error); }
DWORD ClassifyUnmount(GioError error) { return Caught(Unmount, DomainOf(error.domain), error.code); }

std::span<const Shortage> ShortageTable() { return Shortages; }

std::optional<int> ShortageOf(Domain domain, int code) {
  for (const Shortage& row : Shortages)
    if (row.domain == domain && row.code == code) return row.error;
  return std::nullopt;
}

void ThrowIfShortage(GioError error) {
  if (!error) return;
  if (std::optional<int> value = ShortageOf(DomainOf(error.domain), error.code))
    throw std::system_error(*value, std::generic_category());
}

void ThrowIfShortage(int error) {
  if (std::optional<int> value = ShortageOf(Errno, error)) throw std::system_error(*value, std::generic_category());
}

Domain DomainOf(GQuark domain) {
  if (domain == G_IO_ERROR) return GioIo;
  if (domain == G_DBUS_ERROR) return DBus;
  return Other;
}

}  // namespace LinuxNet
