// Text helpers the suites share: UTF-8 and ASCII to the program's UTF-16,
// CR LF lines, and the encode command's output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TestText {

// Well-formed UTF-8 (test sources and data files) to UTF-16.
std::u16string FromUtf8(std::string_view bytes);
std::u16string Ascii(std::string_view text);
// Each unit's low byte, as the program's ASCII texts come back from it.
std::string Narrow(std::u16string_view text);

// One line as the program prints it, ended by CR LF; the bytes of lines
// each ended so, and back.
std::string Line(std::string_view text);
std::string CrLfLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitCrLfLines(std::string_view bytes);

// A manual page as man or mandoc rendered it, as one line: a word
// hyphenated at a line end (U+2010) joined again, every run of blanks and
// line ends (LF or CR LF) one blank. Filling and hyphenation may break a
// long line or name anywhere; compared this way, neither matters.
std::string RenderedManualText(std::string_view rendered);

// The error names the program prints, each as "NAME (number)", that a
// manual page's text (as RenderedManualText gives it) does not explain.
std::vector<std::string> ErrorNamesNotIn(std::string_view manualText);

// The encoded password when out is exactly the encode command's two lines.
std::optional<std::string> EncodedPasswordOf(std::string_view out);

}  // namespace TestText
