#include "Platform/Clipboard.h"

#include <cstring>

#include "Win32Text.h"

namespace Platform {
namespace {

[[noreturn]] void Unavailable(DWORD code, const char* step) {
  ThrowSystemError(code, std::string("Clipboard unavailable: ") + step);
}

// A clipboard owner needs a window; a message-only one is never shown.
class OwnerWindow {
 public:
  OwnerWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr)) {
    if (window_ == nullptr) Unavailable(GetLastError(), "CreateWindowExW");
  }
  ~OwnerWindow() { DestroyWindow(window_); }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    // Clipboard viewers and history tools hold it for a moment after every
    // change; someone holding it longer is a failure.
    for (int attempt = 0; !OpenClipboard(owner); ++attempt) {
      DWORD error = GetLastError();
      if (attempt == 9) Unavailable(error, "OpenClipboard");
      Sleep(20);
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  void Close() {
    open_ = false;
    if (!CloseClipboard()) Unavailable(GetLastError(), "CloseClipboard");
  }

 private:
  bool open_ = true;
};

}  // namespace

void SetClipboardText(const std::u16string& text) {
  OwnerWindow owner;
  OpenedClipboard clipboard(owner.get());
  if (!EmptyClipboard()) Unavailable(GetLastError(), "EmptyClipboard");

  const std::size_t size = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) Unavailable(GetLastError(), "GlobalAlloc");
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    DWORD error = GetLastError();
    GlobalFree(memory);
    Unavailable(error, "GlobalLock");
  }
  std::memcpy(target, text.c_str(), size);
  GlobalUnlock(memory);
  // From here on the memory belongs to the system, unless it refused it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    DWORD error = GetLastError();
    GlobalFree(memory);
    Unavailable(error, "SetClipboardData");
  }
  clipboard.Close();
}

}  // namespace Platform
