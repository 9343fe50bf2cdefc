// Writes the clipboard's Unicode text to standard output as UTF-8, nothing
// added. Exit status 2: no text on the clipboard; 3: it cannot be opened.
#include <string>

#include "Win32Api.h"

int main() {
  bool opened = false;
  for (int attempt = 0; attempt < 50 && !(opened = OpenClipboard(nullptr)); ++attempt) Sleep(20);
  if (!opened) return 3;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  std::string bytes;
  if (text != nullptr) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
      bytes.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
      bytes.pop_back();  // the terminating zero
    }
    GlobalUnlock(data);
  }
  CloseClipboard();
  if (text == nullptr) return 2;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return written == bytes.size() ? 0 : 1;
}
