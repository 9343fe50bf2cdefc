#include "Platform/Clipboard.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "Win32Text.h"

namespace Platform {
namespace {

[[noreturn]] void Unavailable(DWORD code, const char* step) { ThrowSystemError(code, step); }

// Clipboard viewers and history tools hold the clipboard open for a moment
// after every change; someone holding it longer than this is a failure.
// Looked at again every poll interval.
constexpr std::chrono::milliseconds HeldClipboardBound{180};
constexpr std::chrono::milliseconds HeldClipboardPoll{20};

// A clipboard owner needs a window (with none, SetClipboardData fails after
// EmptyClipboard); a message-only one is never shown.
class OwnerWindow {
 public:
  OwnerWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr)) {
    if (window_ == nullptr) Unavailable(GetLastError(), "CreateWindowExW");
  }
  ~OwnerWindow() { DestroyWindow(window_); }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// The clipboard, open for as long as this lives. Close() reports what
// closing answers; the destructor closes on every other way out.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) {
    const ULONGLONG deadline = GetTickCount64() + HeldClipboardBound.count();
    while (!OpenClipboard(owner)) {
      DWORD error = GetLastError();
      if (GetTickCount64() >= deadline) Unavailable(error, "OpenClipboard");
      Sleep(static_cast<DWORD>(HeldClipboardPoll.count()));
    }
  }
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  void Close() {
    open_ = false;
    if (!CloseClipboard()) Unavailable(GetLastError(), "CloseClipboard");
  }

 private:
  bool open_ = true;
};

// Global memory for the clipboard, freed unless the system took it.
struct GlobalFreer {
  void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};
using GlobalMemory = std::unique_ptr<void, GlobalFreer>;

class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {
    if (data_ == nullptr) Unavailable(GetLastError(), "GlobalLock");
  }
  ~GlobalLockScope() { GlobalUnlock(memory_); }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

GlobalMemory GlobalCopy(const void* bytes, std::size_t size) {
  GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) Unavailable(GetLastError(), "GlobalAlloc");
  std::memcpy(GlobalLockScope(memory.get()).data(), bytes, size);
  return memory;
}

// With the clipboard open. Once accepted, the memory is the system's.
void Put(UINT format, GlobalMemory memory) {
  if (SetClipboardData(format, memory.get()) == nullptr) Unavailable(GetLastError(), "SetClipboardData");
  memory.release();
}

UINT RegisteredFormat(const wchar_t* name) {
  UINT format = RegisterClipboardFormatW(name);
  if (format == 0) Unavailable(GetLastError(), "RegisterClipboardFormatW");
  return format;
}

// The formats Windows reads before it keeps a clipboard in its history
// (Win+V) or sends it to the user's other devices: a DWORD 0 says no. The
// other two are read by clipboard managers by their presence alone
// (ExcludeClipboardContentFromMonitorProcessing by Windows too, for every
// format of the clipboard; Clipboard Viewer Ignore by Ditto and CopyQ 8);
// they carry the same DWORD, which nobody reads.
void MarkAsSecret() {
  for (const wchar_t* name : {L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard",
                              L"ExcludeClipboardContentFromMonitorProcessing", L"Clipboard Viewer Ignore"}) {
    const DWORD no = 0;
    Put(RegisteredFormat(name), GlobalCopy(&no, sizeof no));
  }
}

}  // namespace

void SetClipboardText(const std::u16string& text) {
  OwnerWindow owner;
  OpenClipboardScope clipboard(owner.get());
  if (!EmptyClipboard()) Unavailable(GetLastError(), "EmptyClipboard");
  // The marks go first: should they fail, the text is never there without them.
  MarkAsSecret();
  Put(CF_UNICODETEXT, GlobalCopy(text.c_str(), (text.size() + 1) * sizeof(char16_t)));
  clipboard.Close();
}

}  // namespace Platform
