/*
 * Filters a listed set of share mounts by server and share, and decides whether a mount's user is
 * the requester's. CheckServer uses that user rule to keep one user per server. MountUri rebuilds
 * a mount's exact address from its own user and domain.
 */
#include "ConnectionRules.h"

#include "SmbAddress.h"

namespace LinuxNet {

std::vector<ShareMount> MountsOf(const std::vector<ShareMount>& mounts, std::string_view server,
                                 std::string_view share) {
  std::vector<ShareMount> found;
  for (const ShareMount& mount : mounts)
    if (SameName(mount.server, server) && SameName(mount.share, share)) found.push_back(mount);
  return found;
}

bool SameUser(const ShareMount& mount, const Identity& identity, const DefaultDomain& defaultDomain) {
  // A mount without a user matches only an anonymous identity, and an anonymous identity matches
  // only such a mount.
  if (!mount.user || identity.anonymous) return !mount.user && identity.anonymous;
  if (!SameName(*mount.user, identity.user)) return false;
  std::string mounted = mount.domain.value_or("");
  // When both sides name a domain, or neither does, they compare as they stand; only when one side
  // lacks a domain is defaultDomain asked. For example, a mount with no domain against identity
  // domain WORKGROUP, with fallback "workgroup", is the same user, since names compare without
  // case.
  if (mounted.empty() == identity.domain.empty()) return SameName(mounted, identity.domain);
  std::string fallback = defaultDomain();
  if (fallback.empty()) return false;
  return SameName(mounted.empty() ? fallback : mounted, identity.domain.empty() ? fallback : identity.domain);
}

ServerState CheckServer(const std::vector<ShareMount>& mounts, std::string_view server, std::string_view share,
                        const Identity& identity, const DefaultDomain& defaultDomain) {
  ServerState state = ServerState::Free;
  for (const ShareMount& mount : mounts) {
    if (!SameName(mount.server, server)) continue;
    // Any mount of the server for another user decides the answer at once, even before a mount of
    // the requested share is reached.
    if (!SameUser(mount, identity, defaultDomain)) return ServerState::OtherUser;
    if (SameName(mount.share, share)) state = ServerState::Connected;
  }
  return state;
}

std::string MountUri(const ShareMount& mount) {
  Identity identity;
  identity.anonymous = !mount.user;
  identity.user = mount.user.value_or("");
  identity.domain = mount.domain.value_or("");
  return ShareUri(mount.server, mount.share, UserInfo(identity));
}

}  // namespace LinuxNet
