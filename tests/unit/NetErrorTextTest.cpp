#include <gtest/gtest.h>

#include "FunzioniBase.h"

using FunzioniBase::NetErrorText;

namespace {

TEST(NetErrorText, NamesEveryKnownCode) {
  struct Case {
    int code;
    std::u16string text;
  };
  for (const Case& c : std::vector<Case>{{5, u"ERROR_ACCESS_DENIED"},
                                         {66, u"ERROR_BAD_DEV_TYPE"},
                                         {67, u"ERROR_BAD_NET_NAME"},
                                         {85, u"ERROR_ALREADY_ASSIGNED"},
                                         {86, u"ERROR_INVALID_PASSWORD"},
                                         {170, u"ERROR_BUSY"},
                                         {1200, u"ERROR_BAD_DEVICE"},
                                         {1202, u"ERROR_DEVICE_ALREADY_REMEMBERED"},
                                         {1203, u"ERROR_NO_NET_OR_BAD_PATH"},
                                         {1204, u"ERROR_BAD_PROVIDER"},
                                         {1205, u"ERROR_CANNOT_OPEN_PROFILE"},
                                         {1206, u"ERROR_BAD_PROFILE"},
                                         {1208, u"ERROR_EXTENDED_ERROR"},
                                         {1219, u"ERROR_SESSION_CREDENTIAL_CONFLICT"},
                                         {1220, u"ERROR_REMOTE_SESSION_LIMIT_EXCEEDED"},
                                         {1222, u"ERROR_NO_NETWORK"},
                                         {1223, u"ERROR_CANCELLED"},
                                         {1323, u"ERROR_WRONG_PASSWORD"},
                                         {1326, u"ERROR_LOGON_FAILURE"},
                                         {1331, u"ERROR_ACCOUNT_DISABLED"},
                                         {2250, u"ERROR_NOT_CONNECTED"},
                                         {2401, u"ERROR_OPEN_FILES"},
                                         {2404, u"ERROR_DEVICE_IN_USE"}})
    EXPECT_EQ(NetErrorText(c.code), c.text) << c.code;
}

TEST(NetErrorText, SuccessIsTheEmptyText) { EXPECT_EQ(NetErrorText(0), u""); }

TEST(NetErrorText, AnyOtherCodeGivesTheSentenceWithTheNumber) {
  struct Case {
    int code;
    std::u16string text;
  };
  for (const Case& c : std::vector<Case>{{87, u"Errore non specificato durante Condivo. (87)"},
                                         {53, u"Errore non specificato durante Condivo. (53)"},
                                         {1201, u"Errore non specificato durante Condivo. (1201)"},
                                         {1209, u"Errore non specificato durante Condivo. (1209)"},
                                         {1, u"Errore non specificato durante Condivo. (1)"},
                                         {-1, u"Errore non specificato durante Condivo. (-1)"},
                                         {-5, u"Errore non specificato durante Condivo. (-5)"},
                                         {INT32_MIN, u"Errore non specificato durante Condivo. (-2147483648)"},
                                         {INT32_MAX, u"Errore non specificato durante Condivo. (2147483647)"}})
    EXPECT_EQ(NetErrorText(c.code), c.text) << c.code;
}

}  // namespace
