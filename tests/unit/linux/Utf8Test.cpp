/*
 * Tests Platform::Utf8ToUtf16 and Utf16ToUtf8. Valid UTF-8, an embedded NUL and characters above
 * U+FFFF convert exactly both ways. Each byte that is not part of a valid sequence becomes the
 * single unit U+DC00 plus that byte and converts back to the same byte. Every byte string shown
 * therefore survives the round trip. Lone surrogates outside those escapes leave as U+FFFD.
 */
#include <gtest/gtest.h>

#include "Utf8.h"

using Platform::Utf16ToUtf8;
using Platform::Utf8ToUtf16;

namespace {

TEST(Utf8, ValidTextBecomesUtf16AndBack) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  for (const Case& c : std::vector<Case>{{"", u""},
                                         {"plain", u"plain"},
                                         {"caff\xC3\xA8 \xE2\x82\xAC", u"caff\xE8 \x20AC"},
                                         {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                                         {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}}) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(Utf8, InvalidBytesAreEscapedAndComeBackUnchanged) {
  struct Case {
    std::string bytes;
    std::u16string utf16;
  };
  for (const Case& c : std::vector<Case>{{"\xFF", u"\xDCFF"},
                                         {"caff\xE8", u"caff\xDCE8"},                        // Latin-1
                                         {"\xC3", u"\xDCC3"},                                // truncated sequence
                                         {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong
                                         {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // encoded surrogate
                                         {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
                                         {"\x80x", u"\xDC80x"}}) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.bytes);
    // Each invalid byte becomes one unit and each ASCII byte also becomes one unit, so index i
    // lines up in these cases. The escape's low byte equals the original byte, which is what the
    // password cipher keeps, so undecodable argument bytes survive it.
    for (std::size_t i = 0; i < c.utf16.size(); ++i)  // what the cipher keeps
      EXPECT_EQ(c.utf16[i] & 0xFF, static_cast<unsigned char>(c.bytes[i]) & 0xFF);
  }
}

TEST(Utf8, LoneSurrogatesOutsideTheEscapesBecomeTheReplacementCharacter) {
  // EF BF BD is U+FFFD in UTF-8; the character after the lone surrogate is kept.
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

}  // namespace
