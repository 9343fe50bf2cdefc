/*
 * Tests FunzioniBase::NetErrorText, which turns a result code into the text shown to the user. The
 * first test walks the Win32ErrorCodes list and builds each expected text from the entry's Shown
 * kind. An entry can expect the empty text, the code's own name widened to UTF-16, or the Italian
 * fallback sentence with the code's decimal number in parentheses. The other tests fix success as
 * the empty text. They also show that codes outside the named set, down to the signed 32-bit
 * extremes, get the fallback sentence.
 */
#include <gtest/gtest.h>

#include "FunzioniBase.h"
#include "TestText.h"
#include "Win32ErrorCodes.h"

using FunzioniBase::NetErrorText;

namespace {

// Each code of the one list as it is shown: its name, nothing, or the
// sentence with its number. (On Windows the list's numbers are checked
// against winerror.h when the texts compile.)
TEST(NetErrorText, ShowsEveryKnownCodeAsTheListSays) {
  // Counts the entries shown by name. The check after the loop expects exactly 23, so naming or
  // un-naming an entry in the list fails there until that count changes too.
  int named = 0;
  for (const Win32ErrorCodes::Code& known : Win32ErrorCodes::All) {
    auto code = static_cast<FunzioniBase::ResultCode>(known.number);
    std::u16string expected;
    switch (known.shown) {
      case Win32ErrorCodes::Shown::Empty: break;
      case Win32ErrorCodes::Shown::Name: expected = TestText::Ascii(known.name), ++named; break;
      case Win32ErrorCodes::Shown::Number:
        expected = u"Errore non specificato durante Condivo. (" + TestText::Ascii(std::to_string(code)) + u")";
        break;
    }
    EXPECT_EQ(NetErrorText(code), expected) << known.name;
  }
  EXPECT_EQ(named, 23);
  // Asserted by number as well as through the list, so these two codes must stay named even if the
  // list itself changes.
  EXPECT_EQ(NetErrorText(1326), u"ERROR_LOGON_FAILURE");
  EXPECT_EQ(NetErrorText(1219), u"ERROR_SESSION_CREDENTIAL_CONFLICT");
}

TEST(NetErrorText, SuccessIsTheEmptyText) { EXPECT_EQ(NetErrorText(0), u""); }

TEST(NetErrorText, AnyOtherCodeGivesTheSentenceWithTheNumber) {
  struct Case {
    int code;
    std::u16string text;
  };
  // The extremes show the number is printed signed and in full: INT32_MIN comes out as
  // (-2147483648), not wrapped to an unsigned value.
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
