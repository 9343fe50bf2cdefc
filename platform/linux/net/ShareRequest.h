// A connection request read into what GVfs is asked for, or the code that
// refuses it before anything outside the process is asked. The one road
// from the Win32 arguments to an address: the connect call and the address
// fuzzer both take it.
#pragma once

#include <string.h>

#include <string>
#include <string_view>
#include <variant>

#include "Identity.h"
#include "SmbAddress.h"
#include "Win32Api.h"

namespace LinuxNet {

struct ShareRequest {
  UncPath path;
  Identity identity;
  std::string password;  // clear, UTF-8; wiped when the request goes
  std::string uri;       // smb://[domain;user@]server/share, every part escaped
  ~ShareRequest() {
    password.resize(password.capacity());
    explicit_bzero(password.data(), password.size());
  }
};

// loginName stands for an empty user name given with a password.
std::variant<DWORD, ShareRequest> ReadShareRequest(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName,
                                                   std::string_view loginName);

}  // namespace LinuxNet
