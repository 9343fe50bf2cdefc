// A connection request read into what GVfs is asked for, or the code that
// refuses it before anything outside the process is asked. The one road
// from the Win32 arguments to an address: the connect call and the address
// fuzzer both take it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Identity.h"
#include "SmbAddress.h"
#include "Win32Api.h"
#include "Wipe.h"

namespace LinuxNet {

struct ShareRequest {
  UncPath path;
  Identity identity;
  std::string password;  // clear, UTF-8; wiped when the request goes
  std::string uri;       // smb://[domain;user@]server/share, every part escaped
  ShareRequest() = default;
  // Moved, never copied: a copy would be one more clear password to wipe.
  ShareRequest(ShareRequest&&) = default;
  ShareRequest& operator=(ShareRequest&&) = default;
  ~ShareRequest() { Platform::WipeString(password); }
};

// A request read, or the code that refuses it.
class RequestReading {
 public:
  static RequestReading Refused(DWORD code) { return RequestReading(code, std::nullopt); }
  static RequestReading Read(ShareRequest request) { return RequestReading(NO_ERROR, std::move(request)); }

  bool IsRefused() const { return !request_; }
  DWORD Refusal() const { return refusal_; }                 // when refused: never NO_ERROR
  const ShareRequest& Request() const { return *request_; }  // when not refused

 private:
  RequestReading(DWORD refusal, std::optional<ShareRequest> request)
      : refusal_(refusal), request_(std::move(request)) {}
  DWORD refusal_;
  std::optional<ShareRequest> request_;
};

// loginName stands for an empty user name given with a password.
RequestReading ReadShareRequest(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName,
                                std::string_view loginName);

}  // namespace LinuxNet
