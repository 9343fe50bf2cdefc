#include "Platform/Clipboard.h"

#include <cstring>

#include "Win32Text.h"

namespace Platform {
namespace {

struct Failure {
  DWORD code = ERROR_SUCCESS;
  const char* step = nullptr;
};

[[noreturn]] void Unavailable(Failure failure) {
  ThrowSystemError(failure.code, std::string("Clipboard unavailable: ") + failure.step);
}

// A clipboard owner needs a window (with none, SetClipboardData fails after
// EmptyClipboard); a message-only one is never shown.
HWND CreateOwnerWindow() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) Unavailable({GetLastError(), "CreateWindowExW"});
  return window;
}

Failure OpenClipboardFor(HWND owner) {
  // Clipboard viewers and history tools hold it for a moment after every
  // change; someone holding it longer is a failure.
  for (int attempt = 0;; ++attempt) {
    if (OpenClipboard(owner)) return {};
    DWORD error = GetLastError();
    if (attempt == 9) return {error, "OpenClipboard"};
    Sleep(20);
  }
}

// With the clipboard open: replaces its contents with the text.
Failure PutUnicodeText(const std::u16string& text) {
  if (!EmptyClipboard()) return {GetLastError(), "EmptyClipboard"};
  const std::size_t size = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return {GetLastError(), "GlobalAlloc"};
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    DWORD error = GetLastError();
    GlobalFree(memory);
    return {error, "GlobalLock"};
  }
  std::memcpy(target, text.c_str(), size);
  GlobalUnlock(memory);
  // From here on the memory belongs to the system, unless it refused it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    DWORD error = GetLastError();
    GlobalFree(memory);
    return {error, "SetClipboardData"};
  }
  return {};
}

}  // namespace

void SetClipboardText(const std::u16string& text) {
  HWND owner = CreateOwnerWindow();
  Failure failure = OpenClipboardFor(owner);
  if (failure.step == nullptr) {
    failure = PutUnicodeText(text);
    if (!CloseClipboard() && failure.step == nullptr) failure = {GetLastError(), "CloseClipboard"};
  }
  DestroyWindow(owner);
  if (failure.step != nullptr) Unavailable(failure);
}

}  // namespace Platform
