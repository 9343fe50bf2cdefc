/*
 * Turns a Windows user name and password into the user and domain GVfs is given, checks that they
 * can be sent, and writes them as the escaped user part of an address.
 */
#include "Identity.h"

#include "SmbAddress.h"
#include "Utf8.h"

namespace LinuxNet {

Identity SplitUserName(std::u16string_view userName, std::u16string_view password, std::string_view loginName) {
  Identity identity;
  if (userName.empty() && password.empty()) {
    identity.anonymous = true;
    return identity;
  }
  std::u16string_view user = userName;
  std::u16string_view domain;
  if (std::size_t slash = userName.find(u'\\'); slash != std::u16string_view::npos) {
    domain = userName.substr(0, slash);
    user = userName.substr(slash + 1);
  } else if (std::size_t at = userName.rfind(u'@'); at != std::u16string_view::npos) {
    user = userName.substr(0, at);
    domain = userName.substr(at + 1);
  }
  // An empty user part, as in "DOM\" or an empty name with a password, falls back to the login
  // name.
  identity.user = user.empty() ? std::string(loginName) : Platform::Utf16ToUtf8(user);
  identity.domain = Platform::Utf16ToUtf8(domain);
  return identity;
}

bool IsSendable(const Identity& identity) {
  return identity.anonymous || (IsPrintableUtf8(identity.user) && IsPrintableUtf8(identity.domain));
}

std::string UserInfo(const Identity& identity) {
  if (identity.anonymous) return {};
  std::string info;
  if (!identity.domain.empty()) info = EscapeComponent(identity.domain) + ";";
  return info + EscapeComponent(identity.user);
}

}  // namespace LinuxNet
