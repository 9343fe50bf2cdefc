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
Identity SplitUserName(std::u16string_view userName, std::u16string_view password,
                       std::string_view loginName);

// The escaped "[domain;]user" of an address, empty when anonymous.
std::string UserInfo(const Identity& identity);

}  // namespace LinuxNet
