// Every outcome of the Linux network layer and the Windows system error
// code with the same meaning, as one table. Classification looks at error
// domains and codes only (our own outcomes, errno values, GError domains
// and codes), never at message texts, which gvfsd translates into the
// user's language.
#pragma once

#include <glib.h>

#include <optional>
#include <span>

#include "GioError.h"
#include "Win32Api.h"

namespace LinuxNet {

// Where an outcome is learnt, in the order a connection attempt meets them.
enum class Stage {
  Request,      // our own checks of the arguments and the existing mounts
  Session,      // reaching the session bus and gvfsd
  Mount,        // g_file_mount_enclosing_volume
  ShareProbe,   // libsmbclient opening smb://server/share
  ServerProbe,  // libsmbclient listing smb://server/
  LogonProbe,   // the same, after the share refused: were the credentials refused?
  Unmount,      // finding and unmounting the mount
};

// Who defined a row's code.
enum class Domain {
  Own,    // OwnOutcome below
  Errno,  // errno values
  GioIo,  // G_IO_ERROR
  DBus,   // G_DBUS_ERROR
  Other,  // any other GError domain
};

enum OwnOutcome : int {
  Done,
  NoRecord,
  OtherResourceType,
  LocalDeviceName,
  NoServerName,
  NotAShareName,
  NotADiskShare,
  ConnectedWithSameUser,
  ConnectedWithOtherUser,
  NotAShareRoot,
  NoSuchConnection,
  FilesOpenOnShare,
  UnusableUserName,
  SessionBusy,
  NoSessionBus,
  NoProbeLibrary,
  NoSmbBackend,
  NoGvfsClient,
  Interrupted,
  OwnOutcomeCount,  // not an outcome: how many there are
};

inline constexpr int AnyCode = -0x7FFFFFFF;

struct Outcome {
  Stage stage;
  Domain domain;
  int code;  // AnyCode: every code of the domain not listed before it in the stage
  DWORD result;
  const char* meaning;
};

std::span<const Outcome> OutcomeTable();

// The result of the first row of the stage that names the domain and code;
// nullopt when no row does.
std::optional<DWORD> Classify(Stage stage, Domain domain, int code);

// Our own outcomes: each has exactly one row (checked where the table is).
DWORD Classify(OwnOutcome outcome);

// A mount failure; nullopt when no row names it: the server is then asked
// directly (SmbProbe.h), since GVfs gave no telling code.
std::optional<DWORD> ClassifyMount(GioError error);

// These stages end in a catch-all for each domain they can meet (checked
// where the table is), so they always have a result.
DWORD ClassifyShareProbe(int error);   // errno of opening smb://server/share
DWORD ClassifyServerProbe(int error);  // errno of listing smb://server/
DWORD ClassifyLogonProbe(int error);   // the same, after the share refused
DWORD ClassifyUnmount(GioError error);

Domain DomainOf(GQuark domain);

// What our own process ran short of (descriptors, memory) is never an
// outcome of the network: the run fails, with status 1 and the errno's
// line. Each a domain and code, as the outcome rows are.
struct Shortage {
  Domain domain;
  int code;
  int error;  // the errno value the run fails with
  const char* meaning;
};
std::span<const Shortage> ShortageTable();

// The errno value when the error is one of those; nullopt otherwise.
std::optional<int> ShortageOf(Domain domain, int code);
// Throw std::system_error for one of those, so that it never reaches a
// classification; otherwise they do nothing.
void ThrowIfShortage(GioError error);
void ThrowIfShortage(int error);  // an errno value

}  // namespace LinuxNet
