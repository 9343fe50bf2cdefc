#include "SessionLock.h"

#include <glib.h>

#include "Bounds.h"
#include "SessionBus.h"
#include "SmbAddress.h"

namespace LinuxNet {

// Bus names allow only [A-Za-z0-9_-]: the server stands there as a hash of
// the form its name is compared in.
std::string ServerLockName(std::string_view server) {
  std::string key = NameKey(server);
  g_autofree gchar* digest =
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.data(), static_cast<gssize>(key.size()));
  return "org.condivo.Connections.Server_" + std::string(digest, 40);
}

SessionLock::SessionLock(Session& session, std::string_view server) : session_(session), name_(ServerLockName(server)) {
  switch (OwnName(session_, name_, Bounds::SessionLockWait)) {
    case NameRequest::Owned: state_ = State::Held; break;
    case NameRequest::Busy: state_ = State::Busy; break;
    case NameRequest::NoBus: state_ = State::NoSession; break;
  }
}

SessionLock::~SessionLock() {
  if (state_ == State::Held) DisownName(session_, name_);
}

}  // namespace LinuxNet
