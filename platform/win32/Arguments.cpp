#include "Platform/Arguments.h"

#include "Win32Text.h"  // windows.h before shellapi.h

#include <shellapi.h>

namespace Platform {

// The command line as Windows splits it for every program, read in UTF-16:
// argv would already have passed through the ANSI code page.
std::vector<std::u16string> CommandLineArguments(int, char*[]) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) ThrowSystemError(GetLastError(), "CommandLineToArgvW");
  std::vector<std::u16string> arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(words[i]));
  LocalFree(words);
  return arguments;
}

}  // namespace Platform
