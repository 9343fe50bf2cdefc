// Who connects: a Windows user name (DOMAIN\user, user@domain or bare) as
// the user and domain GVfs and the SMB library are given.
#pragma once

#include <string>
#include <string_view>

namespace LinuxNet {

// An empty domain leaves the service's default.
struct Identity {
  bool anonymous = false;
  std::string user;
  std::string domain;
};

// An empty user name with an empty password is anonymous, with a password
// it is the local login name.
Identity SplitUserName(std::u16string_view userName, std::u16string_view password, std::string_view loginName);

// A user and domain that are valid UTF-8 without controls: the only kind
// GVfs's SMB backend can be given without crashing.
bool IsSendable(const Identity& identity);

// The escaped "[domain;]user" of an address, empty when anonymous.
std::string UserInfo(const Identity& identity);

}  // namespace LinuxNet
