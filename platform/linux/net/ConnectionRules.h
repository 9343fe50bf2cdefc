// Which existing mounts a request meets, and the rule Windows keeps for
// them: one user name per server for the whole session.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Identity.h"
#include "ShareMount.h"

namespace LinuxNet {

// The mounts of one share, whoever mounted them.
std::vector<ShareMount> MountsOf(const std::vector<ShareMount>& mounts, std::string_view server,
                                 std::string_view share);

// A name without a domain is the default domain's: it matches any domain.
bool SameUser(const ShareMount& mount, const Identity& identity);

enum class ServerState {
  Free,       // nothing of the server mounted: mount it
  Connected,  // this share already mounted for this user
  OtherUser,  // the server has a mount for another user, or for none
};
ServerState CheckServer(const std::vector<ShareMount>& mounts, std::string_view server,
                        std::string_view share, const Identity& identity);

// The address that names exactly this mount, its user included.
std::string MountUri(const ShareMount& mount);

}  // namespace LinuxNet
