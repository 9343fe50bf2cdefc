// The shim first, GLib after it: GLib's TRUE and FALSE must meet macros of
// the same value, as they do after windef.h.
#include "Win32Api.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

// Fails the build if TRUE or FALSE took other values with the shim included before GLib.
static_assert(TRUE == 1 && FALSE == 0);

// Each of TRUE and FALSE is stored in the other library's type, so both macros fit either BOOL or
// gboolean.
TEST(Win32Shim, TrueAndFalseAgreeWithGlib) {
  gboolean yes = TRUE;
  BOOL no = FALSE;
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
}

// Each error name must equal the Win32 system error code of the same name; NO_ERROR and
// ERROR_SUCCESS are both 0.
TEST(Win32Shim, ErrorNamesHaveTheSystemsNumbers) {
  struct Case {
    // Both fields are DWORD, so the comparison is between unsigned numbers with no sign mismatch.
    DWORD name, number;
  };
  // The list runs from general codes such as ERROR_ACCESS_DENIED (5) through network codes in the
  // 1200s to ERROR_DEVICE_IN_USE (2404); a shim number off by any amount fails here.
  for (const Case& c : std::vector<Case>{{NO_ERROR, 0},
                                         {ERROR_SUCCESS, 0},
                                         {ERROR_ACCESS_DENIED, 5},
                                         {ERROR_BAD_NETPATH, 53},
                                         {ERROR_UNEXP_NET_ERR, 59},
                                         {ERROR_BAD_DEV_TYPE, 66},
                                         {ERROR_BAD_NET_NAME, 67},
                                         {ERROR_ALREADY_ASSIGNED, 85},
                                         {ERROR_INVALID_PASSWORD, 86},
                                         {ERROR_INVALID_PARAMETER, 87},
                                         {ERROR_BUSY, 170},
                                         {ERROR_BAD_DEVICE, 1200},
                                         {ERROR_DEVICE_ALREADY_REMEMBERED, 1202},
                                         {ERROR_NO_NET_OR_BAD_PATH, 1203},
                                         {ERROR_BAD_PROVIDER, 1204},
                                         {ERROR_CANNOT_OPEN_PROFILE, 1205},
                                         {ERROR_BAD_PROFILE, 1206},
                                         {ERROR_EXTENDED_ERROR, 1208},
                                         {ERROR_SESSION_CREDENTIAL_CONFLICT, 1219},
                                         {ERROR_REMOTE_SESSION_LIMIT_EXCEEDED, 1220},
                                         {ERROR_NO_NETWORK, 1222},
                                         {ERROR_CANCELLED, 1223},
                                         {ERROR_WRONG_PASSWORD, 1323},
                                         {ERROR_LOGON_FAILURE, 1326},
                                         {ERROR_ACCOUNT_DISABLED, 1331},
                                         {ERROR_NOT_CONNECTED, 2250},
                                         {ERROR_OPEN_FILES, 2401},
                                         {ERROR_DEVICE_IN_USE, 2404}})
    EXPECT_EQ(c.name, c.number);
}

}  // namespace
