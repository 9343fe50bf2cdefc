#include <array>

#include "FunzioniBase.h"
#include "Win32Api.h"

namespace FunzioniBase {
namespace {

struct NamedCode {
  ResultCode code;
  const char16_t* name;
};

// The number comes from the Win32 headers (winerror.h, or our shim on
// Linux) and the text from the same name, so the two cannot drift apart.
#define CONDIVO_NAMED(code) \
  NamedCode { static_cast<ResultCode>(code), u"" #code }

constexpr std::array Names{
    NamedCode{static_cast<ResultCode>(NO_ERROR), u""},
    CONDIVO_NAMED(ERROR_ACCESS_DENIED),
    CONDIVO_NAMED(ERROR_BAD_DEV_TYPE),
    CONDIVO_NAMED(ERROR_BAD_NET_NAME),
    CONDIVO_NAMED(ERROR_ALREADY_ASSIGNED),
    CONDIVO_NAMED(ERROR_INVALID_PASSWORD),
    CONDIVO_NAMED(ERROR_BUSY),
    CONDIVO_NAMED(ERROR_BAD_DEVICE),
    CONDIVO_NAMED(ERROR_DEVICE_ALREADY_REMEMBERED),
    CONDIVO_NAMED(ERROR_NO_NET_OR_BAD_PATH),
    CONDIVO_NAMED(ERROR_BAD_PROVIDER),
    CONDIVO_NAMED(ERROR_CANNOT_OPEN_PROFILE),
    CONDIVO_NAMED(ERROR_BAD_PROFILE),
    CONDIVO_NAMED(ERROR_EXTENDED_ERROR),
    CONDIVO_NAMED(ERROR_SESSION_CREDENTIAL_CONFLICT),
    CONDIVO_NAMED(ERROR_REMOTE_SESSION_LIMIT_EXCEEDED),
    CONDIVO_NAMED(ERROR_NO_NETWORK),
    CONDIVO_NAMED(ERROR_CANCELLED),
    CONDIVO_NAMED(ERROR_WRONG_PASSWORD),
    CONDIVO_NAMED(ERROR_LOGON_FAILURE),
    CONDIVO_NAMED(ERROR_ACCOUNT_DISABLED),
    CONDIVO_NAMED(ERROR_NOT_CONNECTED),
    CONDIVO_NAMED(ERROR_OPEN_FILES),
    CONDIVO_NAMED(ERROR_DEVICE_IN_USE),
};

#undef CONDIVO_NAMED

}  // namespace

std::u16string NetErrorText(ResultCode code) {
  for (const NamedCode& known : Names)
    if (known.code == code) return known.name;
  std::u16string number;
  for (char c : std::to_string(code)) number += static_cast<char16_t>(c);
  return u"Errore non specificato durante Condivo. (" + number + u")";
}

}  // namespace FunzioniBase
