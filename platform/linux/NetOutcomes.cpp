/*
 * Holds one table from a stage and a code to the Win32 result of the same meaning, and looks
 * results up in it. Classify scans the rows in order and returns the first of the stage whose code
 * matches or is AnyCode. The AskShareProbe and AskServerProbe results are no Win32 codes: they
 * tell the caller to probe the next stage and classify its errno there. OutcomeTable exposes the
 * same rows, with their meaning texts.
 */
#include "NetOutcomes.h"

#include <gio/gio.h>

#include <cerrno>

namespace LinuxNet {
namespace {

// Win32 result numbers, each with its winerror.h name beside it; the table uses only these names.
constexpr DWORD Success = 0;
constexpr DWORD BadNetPath = 53;           // ERROR_BAD_NETPATH
constexpr DWORD UnexpectedNetError = 59;   // ERROR_UNEXP_NET_ERR
constexpr DWORD BadDevType = 66;           // ERROR_BAD_DEV_TYPE
constexpr DWORD BadNetName = 67;           // ERROR_BAD_NET_NAME
constexpr DWORD InvalidParameter = 87;     // ERROR_INVALID_PARAMETER
constexpr DWORD BadDevice = 1200;          // ERROR_BAD_DEVICE
constexpr DWORD CredentialConflict = 1219; // ERROR_SESSION_CREDENTIAL_CONFLICT
constexpr DWORD NoNetwork = 1222;          // ERROR_NO_NETWORK
constexpr DWORD Cancelled = 1223;          // ERROR_CANCELLED
constexpr DWORD LogonFailure = 1326;       // ERROR_LOGON_FAILURE
constexpr DWORD NotConnected = 2250;       // ERROR_NOT_CONNECTED
constexpr DWORD OpenFiles = 2401;          // ERROR_OPEN_FILES

// Within a stage the first matching row wins, so each AnyCode row must stay last in its stage, and
// a row placed after it would never be reached. For example, Classify(Stage::Mount,
// G_IO_ERROR_FAILED) passes every listed Mount code, reaches the AnyCode row and gives
// AskShareProbe. The stage keeps small codes apart: Done, G_IO_ERROR_FAILED and the successful
// probe's errno of 0 are all 0.
constexpr Outcome Table[] = {
    {Stage::Request, Done, Success, "connected, or disconnected"},
    {Stage::Request, NoRecord, InvalidParameter, "no connection record"},
    {Stage::Request, OtherResourceType, BadDevType, "resource type other than disk (or any)"},
    {Stage::Request, LocalDeviceName, BadDevice, "a local device name: Linux has no drive letters"},
    {Stage::Request, NoServerName, BadNetPath, "no server name, or \".\" or \"..\""},
    {Stage::Request, NotAShareName, BadNetName, "not \\\\server\\share: no share, or more after it"},
    {Stage::Request, ConnectedWithSameUser, Success,
     "the share is already mounted for the same user and domain"},
    {Stage::Request, ConnectedWithOtherUser, CredentialConflict,
     "the server already has a mount for another user (or for none)"},
    {Stage::Request, NotAShareRoot, NotConnected, "disconnect: the name is not exactly \\\\server\\share"},
    {Stage::Request, NoSuchConnection, NotConnected, "disconnect: no GVfs mount of that share"},
    {Stage::Request, FilesOpenOnShare, OpenFiles,
     "disconnect, force false: a process has a file or its working folder open through the FUSE view"},
    {Stage::Session, NoSessionBus, NoNetwork, "no session bus, or no gvfsd on it"},
    {Stage::Session, NoProbeLibrary, UnexpectedNetError, "GVfs failed and libsmbclient cannot be loaded"},
    {Stage::Mount, G_IO_ERROR_ALREADY_MOUNTED, Success, "mounted meanwhile, for the same user"},
    {Stage::Mount, G_IO_ERROR_FAILED_HANDLED, LogonFailure,
     "a second password question (answered ABORTED): credentials refused"},
    {Stage::Mount, G_IO_ERROR_PERMISSION_DENIED, LogonFailure, "credentials refused"},
    {Stage::Mount, G_IO_ERROR_NOT_FOUND, BadNetName, "no such share"},
    {Stage::Mount, G_IO_ERROR_HOST_NOT_FOUND, BadNetPath, "unknown host"},
    {Stage::Mount, G_IO_ERROR_HOST_UNREACHABLE, BadNetPath, "host unreachable"},
    {Stage::Mount, G_IO_ERROR_NETWORK_UNREACHABLE, BadNetPath, "network unreachable"},
    {Stage::Mount, G_IO_ERROR_CONNECTION_REFUSED, BadNetPath, "nothing listening"},
    {Stage::Mount, G_IO_ERROR_TIMED_OUT, BadNetPath, "no answer"},
    {Stage::Mount, G_IO_ERROR_CANCELLED, Cancelled, "cancelled"},
    {Stage::Mount, AnyCode, AskShareProbe,
     "G_IO_ERROR_FAILED, G_IO_ERROR_NOT_SUPPORTED (an address GVfs refuses) and the rest: ask libsmbclient"},
    {Stage::ShareProbe, 0, NoNetwork, "the share opens directly: the session's GVfs cannot mount SMB"},
    {Stage::ShareProbe, EACCES, LogonFailure, "credentials refused"},
    {Stage::ShareProbe, EPERM, LogonFailure, "credentials refused"},
    {Stage::ShareProbe, ENOENT, AskServerProbe, "no such share, or no such host: ask the server"},
    {Stage::ShareProbe, ECONNREFUSED, BadNetPath, "nothing listening"},
    {Stage::ShareProbe, ETIMEDOUT, BadNetPath, "no answer"},
    {Stage::ShareProbe, EHOSTUNREACH, BadNetPath, "host unreachable"},
    {Stage::ShareProbe, ENETUNREACH, BadNetPath, "network unreachable"},
    {Stage::ShareProbe, EHOSTDOWN, BadNetPath, "host down"},
    {Stage::ShareProbe, EINVAL, BadNetPath, "not a name a server can have"},
    {Stage::ShareProbe, AnyCode, UnexpectedNetError, "anything else"},
    {Stage::ServerProbe, ENOENT, BadNetPath, "unknown host"},
    {Stage::ServerProbe, ECONNREFUSED, BadNetPath, "unknown host (tried as a workgroup)"},
    {Stage::ServerProbe, ETIMEDOUT, BadNetPath, "no answer"},
    {Stage::ServerProbe, EHOSTUNREACH, BadNetPath, "host unreachable"},
    {Stage::ServerProbe, ENETUNREACH, BadNetPath, "network unreachable"},
    {Stage::ServerProbe, EHOSTDOWN, BadNetPath, "host down"},
    {Stage::ServerProbe, EINVAL, BadNetPath, "not a name a server can have"},
    {Stage::ServerProbe, AnyCode, BadNetName, "the server answers: the share is what is missing"},
    {Stage::Unmount, G_IO_ERROR_BUSY, OpenFiles, "files open on the share, force false"},
    {Stage::Unmount, G_IO_ERROR_NOT_MOUNTED, NotConnected, "unmounted meanwhile"},
    {Stage::Unmount, AnyCode, UnexpectedNetError, "anything else"},
};

}  // namespace

// A view of the whole static table, valid for the program's life.
std::span<const Outcome> OutcomeTable() { return Table; }

// Rows of another stage are skipped even when their code matches, so a GIO code never picks up a
// Request row.
DWORD Classify(Stage stage, int code) {
  for (const Outcome& row : Table)
    if (row.stage == stage && (row.code == code || row.code == AnyCode)) return row.result;
  // Reached only for a stage without an AnyCode row and no matching code, here Request and
  // Session: Classify(Stage::Request, 99) gives AnyCode converted to unsigned, 0x80000001 for a
  // 32-bit DWORD.
  return static_cast<DWORD>(AnyCode);
}

}  // namespace LinuxNet
