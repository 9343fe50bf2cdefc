/*
 * Turns a Windows error code into the system's message text, with the trailing line break and
 * blanks removed.
 */
#include "SystemErrorText.h"

#include "Win32Api.h"

namespace TestSupport {

std::string SystemErrorText(int code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When the system has no message, the buffer stays null and the text is empty.
  std::wstring text(buffer ? buffer : L"", n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return std::string(text.begin(), text.end());  // ASCII in the English texts Wine gives here
}

}  // namespace TestSupport
