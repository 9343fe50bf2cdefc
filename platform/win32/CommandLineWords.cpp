#include "CommandLineWords.h"

namespace Platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::size_t EndOfProgramName(std::u16string_view line) {
  if (line.starts_with(u'"')) {
    std::size_t closing = line.find(u'"', 1);
    return closing == std::u16string_view::npos ? line.size() : closing + 1;
  }
  std::size_t i = 0;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  return i;
}

}  // namespace

std::vector<CommandLineWord> SplitCommandLine(std::u16string_view line) {
  std::vector<CommandLineWord> words;
  std::size_t i = EndOfProgramName(line);
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return words;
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
    words.push_back(std::move(word));
  }
}

}  // namespace Platform
