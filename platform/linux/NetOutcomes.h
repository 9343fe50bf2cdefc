// Every outcome of the Linux network layer and the Windows system error
// code with the same meaning, as one table. Classification looks at codes
// only (GIO error codes, errno values), never at message texts, which
// gvfsd translates into the user's language.
#pragma once

#include <span>

#include "Win32Api.h"

namespace LinuxNet {

// Where an outcome is learnt, in the order a connection attempt meets them.
enum class Stage {
  Request,      // our own checks of the arguments and the existing mounts
  Session,      // reaching the session bus and gvfsd
  Mount,        // the GIO error code of g_file_mount_enclosing_volume
  ShareProbe,   // errno of libsmbclient opening smb://server/share
  ServerProbe,  // errno of libsmbclient listing smb://server/
  Unmount,      // the GIO error code of g_mount_unmount_with_operation
};

// Request and Session stage codes.
enum RequestOutcome : int {
  Done,
  NoRecord,
  OtherResourceType,
  LocalDeviceName,
  NoServerName,
  NotAShareName,
  ConnectedWithSameUser,
  ConnectedWithOtherUser,
  NotAShareRoot,
  NoSuchConnection,
  FilesOpenOnShare,
  NoSessionBus,
  NoProbeLibrary,
};

inline constexpr int AnyCode = -0x7FFFFFFF;
// Results that are not codes: ask the next stage.
inline constexpr DWORD AskShareProbe = 0xFFFF0001u;
inline constexpr DWORD AskServerProbe = 0xFFFF0002u;

struct Outcome {
  Stage stage;
  int code;  // AnyCode: every code not listed before it in the same stage
  DWORD result;
  const char* meaning;
};

std::span<const Outcome> OutcomeTable();

// The result of the first row of the stage that names the code, or AnyCode.
DWORD Classify(Stage stage, int code);

}  // namespace LinuxNet
