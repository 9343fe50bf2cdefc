// The Win32 system error codes this program knows, with winerror.h's names
// and numbers: the one list of them. Our Linux shim defines the names from
// it; the error texts name codes from it; on Windows each number is checked
// against the system's own constant when the error texts compile.
//
// X(name, number, shown): shown is how the error text shows the code,
//   Empty   success: no text
//   Name    the name itself (ERROR_LOGON_FAILURE)
//   Number  the sentence with the number, as for any code not listed here
#pragma once

#include <string_view>

#define CONDIVO_WIN32_ERROR_CODES(X)                 \
  X(NO_ERROR, 0, Empty)                              \
  X(ERROR_SUCCESS, 0, Empty)                         \
  X(ERROR_ACCESS_DENIED, 5, Name)                    \
  X(ERROR_BAD_NETPATH, 53, Number)                   \
  X(ERROR_UNEXP_NET_ERR, 59, Number)                 \
  X(ERROR_BAD_DEV_TYPE, 66, Name)                    \
  X(ERROR_BAD_NET_NAME, 67, Name)                    \
  X(ERROR_ALREADY_ASSIGNED, 85, Name)                \
  X(ERROR_INVALID_PASSWORD, 86, Name)                \
  X(ERROR_INVALID_PARAMETER, 87, Number)             \
  X(ERROR_BUSY, 170, Name)                           \
  X(ERROR_BAD_DEVICE, 1200, Name)                    \
  X(ERROR_DEVICE_ALREADY_REMEMBERED, 1202, Name)     \
  X(ERROR_NO_NET_OR_BAD_PATH, 1203, Name)            \
  X(ERROR_BAD_PROVIDER, 1204, Name)                  \
  X(ERROR_CANNOT_OPEN_PROFILE, 1205, Name)           \
  X(ERROR_BAD_PROFILE, 1206, Name)                   \
  X(ERROR_EXTENDED_ERROR, 1208, Name)                \
  X(ERROR_SESSION_CREDENTIAL_CONFLICT, 1219, Name)   \
  X(ERROR_REMOTE_SESSION_LIMIT_EXCEEDED, 1220, Name) \
  X(ERROR_NO_NETWORK, 1222, Name)                    \
  X(ERROR_CANCELLED, 1223, Name)                     \
  X(ERROR_WRONG_PASSWORD, 1323, Name)                \
  X(ERROR_LOGON_FAILURE, 1326, Name)                 \
  X(ERROR_ACCOUNT_DISABLED, 1331, Name)              \
  X(ERROR_NOT_CONNECTED, 2250, Name)                 \
  X(ERROR_OPEN_FILES, 2401, Name)                    \
  X(ERROR_DEVICE_IN_USE, 2404, Name)

namespace Win32ErrorCodes {

enum class Shown { Empty, Name, Number };

struct Code {
  const char* name;
  unsigned long number;
  Shown shown;
};

#define CONDIVO_WIN32_ERROR_CODE_ROW(name, number, shown) Code{#name, number, Shown::shown},
inline constexpr Code All[] = {CONDIVO_WIN32_ERROR_CODES(CONDIVO_WIN32_ERROR_CODE_ROW)};
#undef CONDIVO_WIN32_ERROR_CODE_ROW

// A listed code's number by its name, for code that does not see the Win32
// headers; a name not in the list does not compile.
consteval unsigned long Number(std::string_view name) {
  for (const Code& code : All)
    if (name == code.name) return code.number;
  throw "not a listed Win32 error code";
}

}  // namespace Win32ErrorCodes
