// Which characters of a clear password the warning of -p names on Windows,
// where the command line is UTF-16 from the system and no unit stands for
// an argument byte.
#include <gtest/gtest.h>

#include "Condivo.h"

namespace {

TEST(ReducedCharacters, NamesEveryCharacterAboveU00FF) {
  struct Case {
    std::u16string password;
    std::string names;
  };
  for (const Case& c : std::vector<Case>{{u"", ""},
                                         {u"caff\u00E8 \u00FF", ""},
                                         {u"x\u20AC", "U+20AC"},
                                         {u"\u0100\u20AC\u4E2D", "U+0100, U+20AC, U+4E2D"},
                                         {u"\xDC80", "U+DC80"},
                                         {u"a\xDC80\xDCFF"
                                          u"b",
                                          "U+DC80, U+DCFF"},
                                         {u"\xDC7F\xDD00", "U+DC7F, U+DD00"},
                                         {u"\U0001F600", "U+1F600"},
                                         {u"\xD83D", "U+D83D"}}) {
    SCOPED_TRACE(c.names);
    EXPECT_EQ(Condivo::ReducedCharacters(c.password), c.names);
  }
}

}  // namespace
