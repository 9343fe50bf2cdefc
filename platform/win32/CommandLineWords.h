// Splitting a Windows command line into the program's arguments, apart from
// the process: the text in, the words out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct CommandLineWord {
  std::u16string text;
  // Where the word stands in the command line, quotes included.
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The words after the program's own name. Blanks and tabs separate words;
// double quotes group blanks into a word and never belong to it; a
// backslash is an ordinary character. The program's own name, the first
// word, ends where any other word would.
std::vector<CommandLineWord> SplitCommandLine(std::u16string_view line);

}  // namespace Platform
