// Which existing mounts a request meets, and the rule Windows keeps for
// them: one user name per server for the whole session.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Identity.h"
#include "ShareMount.h"

namespace LinuxNet {

// The mounts of one share, whoever mounted them.
std::vector<ShareMount> MountsOf(const std::vector<ShareMount>& mounts, std::string_view server,
                                 std::string_view share);

// The domain a user name without one belongs to: the workgroup the SMB
// library is configured with, the one GVfs offers. Asked only when one side
// names a domain and the other does not; empty when it cannot be learnt.
using DefaultDomain = std::function<std::string()>;

// One user in any spelling, as Windows decides for one server: user and
// domain names compare without case, a missing domain is the default
// domain. A mount without a user in its address (a file manager's, or a
// guest connection) is a user of its own, the same only as anonymous.
bool SameUser(const ShareMount& mount, const Identity& identity, const DefaultDomain& defaultDomain);

enum class ServerState {
  Free,       // nothing of the server mounted: mount it
  Connected,  // this share already mounted for this user
  OtherUser,  // the server has a mount for another user, or for none
};
ServerState CheckServer(const std::vector<ShareMount>& mounts, std::string_view server, std::string_view share,
                        const Identity& identity, const DefaultDomain& defaultDomain);

// The address that names exactly this mount, its user included.
std::string MountUri(const ShareMount& mount);

}  // namespace LinuxNet
