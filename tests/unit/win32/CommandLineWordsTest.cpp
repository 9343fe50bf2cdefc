// The program's own splitting of a Windows command line, on raw lines.
#include <gtest/gtest.h>

#include "CommandLineWords.h"

namespace {

using Platform::SplitCommandLine;

std::vector<std::u16string> Texts(std::u16string_view line) {
  std::vector<std::u16string> texts;
  for (const auto& word : SplitCommandLine(line)) texts.push_back(word.text);
  return texts;
}

struct Case {
  std::u16string line;
  std::vector<std::u16string> words;
};

TEST(SplitCommandLine, BlanksSeparateQuotesGroupBackslashesAreOrdinary) {
  for (const Case& c : std::vector<Case>{
           {u"", {}},
           {u"condivo.exe", {}},
           {u"condivo.exe   ", {}},
           {u"condivo.exe -p s3cret", {u"-p", u"s3cret"}},
           {u"condivo.exe   -p   s3cret   ", {u"-p", u"s3cret"}},
           {u"condivo.exe\t-p\t\ts3cret", {u"-p", u"s3cret"}},
           // The program's name, quoted because of its blanks, is not an argument.
           {u"\"C:\\Program Files\\condivo.exe\" -p x", {u"-p", u"x"}},
           {u"\"C:\\Program Files\\condivo.exe\"\t-p x", {u"-p", u"x"}},
           {u"\"C:\\Program Files\\condivo.exe", {}},
           // The name ends where any other word would: at a blank or tab
           // outside quotes, its quotes grouping and vanishing.
           {u"\"condivo\".exe -p x", {u"-p", u"x"}},
           {u"\"C:\\Program Files\\condivo\".exe -p x", {u"-p", u"x"}},
           {u"C:\\Program\" \"Files\\condivo.exe -p x", {u"-p", u"x"}},
           {u"\"C:\\Tools\\condivo.exe\"-p x", {u"x"}},
           {u"\"C:\\Tools\\condivo.exe\"\"\" -p x", {u"-p", u"x"}},
           {u"\"C:\\Program Files\\condivo.exe -p x", {}},
           {u" -p x", {u"-p", u"x"}},
           {u"Z:\\build\\condivo.exe -d \\\\server\\share", {u"-d", u"\\\\server\\share"}},
           // A share path ending in a backslash, quoted as shells and shortcuts do.
           {u"condivo.exe -c \"\\\\server\\Archivio 2024\\\" bob 1a2b",
            {u"-c", u"\\\\server\\Archivio 2024\\", u"bob", u"1a2b"}},
           {u"condivo.exe \"a\"\"b\"", {u"ab"}},
           {u"condivo.exe a\"b c\"d", {u"ab cd"}},
           {u"condivo.exe \"\"", {u""}},
           {u"condivo.exe -p \"\"", {u"-p", u""}},
           {u"condivo.exe \"\" \"\"", {u"", u""}},
           {u"condivo.exe \"\"\"\"", {u""}},
           {u"condivo.exe \"-p\" x", {u"-p", u"x"}},
           // An open quote runs to the end of the line.
           {u"condivo.exe -p \"two words", {u"-p", u"two words"}},
           {u"condivo.exe a\\\\b\\ \"c\\\\\"", {u"a\\\\b\\", u"c\\\\"}},
           {u"condivo.exe \\\"a b\\\"", {u"\\a b\\"}},
           // Only blanks and tabs separate.
           {u"condivo.exe a\nb\vc", {u"a\nb\vc"}},
           {u"condivo.exe -p caff\u00E8\u20AC \u4E2D\u6587", {u"-p", u"caff\u00E8\u20AC", u"\u4E2D\u6587"}},
       }) {
    SCOPED_TRACE(testing::Message() << "line of " << c.line.size() << " units, " << c.words.size() << " words");
    EXPECT_EQ(Texts(c.line), c.words);
  }
}

TEST(SplitCommandLine, EachWordKnowsWhereItStandsQuotesIncluded) {
  const std::u16string line = u"\"C:\\a b\\condivo.exe\"  -p\t\"two words\"x \"\"";
  auto words = SplitCommandLine(line);
  ASSERT_EQ(words.size(), 3u);
  std::vector<std::u16string> spans;
  for (const auto& word : words) spans.push_back(line.substr(word.begin, word.end - word.begin));
  EXPECT_EQ(spans, (std::vector<std::u16string>{u"-p", u"\"two words\"x", u"\"\""}));
}

}  // namespace
