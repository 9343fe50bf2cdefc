// Writes the clipboard's Unicode text to standard output as UTF-8, nothing
// added. Exit status 2: no text on the clipboard; 3: it cannot be opened.
//
// With the argument "formats", lists every format on the clipboard instead,
// one line each (LF): a registered format as "<name> <its bytes in hex>", a
// standard one as "#<number>".
#include <cstring>
#include <string>

#include "Win32Api.h"

namespace {

std::string Utf8(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::string Text() {
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (text == nullptr) return {};
  std::string bytes = Utf8(text, static_cast<int>(std::wcslen(text)));
  GlobalUnlock(data);
  return bytes;
}

std::string Formats() {
  std::string list;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    wchar_t name[256];
    int length = GetClipboardFormatNameW(format, name, 256);
    if (length == 0) {
      list += '#';
      list += std::to_string(format);
      list += '\n';
      continue;
    }
    list += Utf8(name, length) + " ";
    HANDLE data = GetClipboardData(format);
    const auto* bytes = data != nullptr ? static_cast<const unsigned char*>(GlobalLock(data)) : nullptr;
    if (bytes != nullptr) {
      for (SIZE_T i = 0, size = GlobalSize(data); i < size; ++i) {
        list += "0123456789abcdef"[bytes[i] >> 4];
        list += "0123456789abcdef"[bytes[i] & 15];
      }
      GlobalUnlock(data);
    }
    list += "\n";
  }
  return list;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool listFormats = argc > 1 && std::strcmp(argv[1], "formats") == 0;
  bool opened = false;
  for (int attempt = 0; attempt < 50 && !(opened = OpenClipboard(nullptr)); ++attempt) Sleep(20);
  if (!opened) return 3;
  bool hasText = IsClipboardFormatAvailable(CF_UNICODETEXT);
  std::string bytes = listFormats ? Formats() : Text();
  CloseClipboard();
  if (!listFormats && !hasText) return 2;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return written == bytes.size() ? 0 : 1;
}
