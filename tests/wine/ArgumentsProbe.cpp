// Takes its arguments as the program does, then prints its own command line
// (wide, then the ANSI copy) and the arguments it received, one a line in
// UTF-8, and waits until its standard input closes, so that another process
// can read its command line meanwhile.
#include <string>

#include "Platform/Arguments.h"
#include "Win32Api.h"

namespace {

std::string Utf8(const wchar_t* text, int size) {
  if (size == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  std::vector<std::u16string> arguments = Platform::CommandLineArguments(0, nullptr);

  std::string report =
      Utf8(GetCommandLineW(), static_cast<int>(wcslen(GetCommandLineW()))) + "\n" + GetCommandLineA() + "\n";
  for (const std::u16string& argument : arguments)
    report += Utf8(reinterpret_cast<const wchar_t*>(argument.data()), static_cast<int>(argument.size())) + "\n";
  report += "ready\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);

  char byte;
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, nullptr) && n > 0) {
  }
  return 0;
}
