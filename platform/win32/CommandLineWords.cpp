#include "CommandLineWords.h"

namespace Platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// One word from i on, its quotes dropped; i ends after it.
CommandLineWord NextWord(std::u16string_view line, std::size_t& i) {
  CommandLineWord word;
  word.begin = i;
  bool quoted = false;
  for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == u'"')
      quoted = !quoted;
    else
      word.text += line[i];
  }
  word.end = i;
  return word;
}

}  // namespace

std::vector<CommandLineWord> SplitCommandLine(std::u16string_view line) {
  std::vector<CommandLineWord> words;
  // The program's own name is a word like any other, and not an argument.
  std::size_t i = 0;
  NextWord(line, i);
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return words;
    words.push_back(NextWord(line, i));
  }
}

}  // namespace Platform
