#include "Platform/Arguments.h"

#include <algorithm>
#include <cstring>

#include "CommandLineWords.h"
#include "Win32Text.h"

namespace Platform {
namespace {

// The process's own command line, the one other processes read (the
// process environment block's copy): GetCommandLineW hands out that buffer.
std::u16string_view OwnCommandLine() {
  const wchar_t* line = GetCommandLineW();
  return {reinterpret_cast<const char16_t*>(line), std::wcslen(line)};
}

std::size_t AnsiLength(std::u16string_view text) {
  return WideToAnsi({reinterpret_cast<const wchar_t*>(text.data()), text.size()}).size();
}

}  // namespace

// Read in UTF-16 from the system: argv would already have passed through
// the ANSI code page, and the C runtime splits by rules of its own.
std::vector<std::u16string> CommandLineArguments(int, char*[]) {
  std::vector<std::u16string> arguments;
  for (CommandLineWord& word : SplitCommandLine(OwnCommandLine())) arguments.push_back(std::move(word.text));
  return arguments;
}

void ForgetArgument(std::size_t k) {
  std::u16string_view line = OwnCommandLine();
  std::vector<CommandLineWord> words = SplitCommandLine(line);
  if (k == 0 || k > words.size()) return;
  const CommandLineWord& word = words[k - 1];
  // The ANSI copy the system made at start-up, where it is the same text.
  char* ansi = GetCommandLineA();
  if (ansi != nullptr && std::strlen(ansi) == AnsiLength(line)) {
    std::size_t begin = AnsiLength(line.substr(0, word.begin));
    std::size_t size = AnsiLength(line.substr(word.begin, word.end - word.begin));
    std::fill_n(ansi + begin, size, '*');
  }
  // In place and at the same length: the word stays one word, so the others
  // keep their numbers.
  wchar_t* wide = GetCommandLineW();
  std::fill(wide + word.begin, wide + word.end, L'*');
}

}  // namespace Platform
