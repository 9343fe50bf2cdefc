// A direct libsmbclient look at a share, only to classify a failure GVfs
// reports without a telling code. The library is loaded on that path only:
// linking it would cost every run tens of milliseconds at start-up.
#pragma once

#include <optional>
#include <string>

#include "Identity.h"
#include "Session.h"

namespace LinuxNet {

// errno of opening uri as a directory with these credentials, 0 when it
// opens; nullopt when libsmbclient cannot be loaded.
std::optional<int> ProbeErrno(const std::string& uri, const Identity& identity, const std::string& password);

// ProbeErrno on a thread of its own while the session's context runs, so
// that a signal is seen at once. Interrupted, the probe is left to end with
// the process, which is ending by that signal (Interruptions.h): identity
// and password must outlive the Interruptions that hold it.
struct ProbeAnswer {
  bool interrupted = false;
  std::optional<int> error;  // as ProbeErrno's
};
ProbeAnswer ProbeWhileListening(Session& session, const std::string& uri, const Identity& identity,
                                const std::string& password);

// The workgroup the SMB library is configured with: the domain GVfs offers
// a user name that has none. nullopt when libsmbclient cannot be loaded.
std::optional<std::string> SmbWorkgroup();

}  // namespace LinuxNet
