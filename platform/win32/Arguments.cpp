#include "Platform/Arguments.h"

#include <algorithm>
#include <cstring>

#include "CommandLineWords.h"
#include "Platform/Secrets.h"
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

// Overwrites the words in place and at the same length, so each stays one
// word; also in the ANSI copy the system made at start-up, where it is the
// same text. That copy goes first: its offsets are read off the wide line,
// and a '*' may be shorter in ANSI than the character it replaces.
void Overwrite(std::u16string_view line, const std::vector<CommandLineWord>& words) {
  char* ansi = GetCommandLineA();
  if (ansi != nullptr && std::strlen(ansi) == AnsiLength(line))
    for (const CommandLineWord& word : words)
      std::fill_n(ansi + AnsiLength(line.substr(0, word.begin)),
                  AnsiLength(line.substr(word.begin, word.end - word.begin)), '*');
  wchar_t* wide = GetCommandLineW();
  for (const CommandLineWord& word : words) std::fill(wide + word.begin, wide + word.end, L'*');
}

}  // namespace

// Read in UTF-16 from the system: argv would already have passed through
// the ANSI code page, and the C runtime splits by rules of its own.
// Any process of the user can read our command line for as long as we run:
// once copied, everything after the command word (passwords among it) is
// overwritten there.
std::vector<std::u16string> CommandLineArguments(int, char*[]) {
  std::u16string_view line = OwnCommandLine();
  std::vector<CommandLineWord> words = SplitCommandLine(line);
  std::vector<std::u16string> arguments;
  arguments.reserve(words.size());  // a growing vector leaves copies behind
  for (const CommandLineWord& word : words) arguments.push_back(word.text);
  if (words.size() > 1) Overwrite(line, {words.begin() + 1, words.end()});
  for (CommandLineWord& word : words) Wipe(word.text);
  return arguments;
}

// The system hands us UTF-16 itself: every unit is a character's, a lone
// surrogate included.
bool StandsForArgumentByte(char16_t) { return false; }

}  // namespace Platform
