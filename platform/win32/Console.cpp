#include "Platform/Console.h"

#include "Win32Text.h"

namespace Platform {
namespace {

HANDLE StandardHandle(DWORD stream, const char* what) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == INVALID_HANDLE_VALUE) ThrowSystemError(GetLastError(), what);
  if (handle == nullptr) ThrowSystemError(ERROR_INVALID_HANDLE, what);
  return handle;
}

// A console window shows text in its own (OEM) code page, so ANSI bytes
// would show as other letters there: it gets the UTF-16 text itself.
void WriteToConsole(HANDLE console, std::wstring_view line, const char* what) {
  std::wstring text = std::wstring(line) + L"\r\n";
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr))
      ThrowSystemError(GetLastError(), what);
    if (written == 0) ThrowSystemError(ERROR_WRITE_FAULT, what);
    done += written;
  }
}

// Files and pipes get the ANSI bytes, what callers have always captured.
// Straight to the handle: the C runtime's text mode would turn our CR LF
// into CR CR LF, and its buffer could hold a line back while the next step
// (the clipboard, a network call) runs.
void WriteBytes(HANDLE handle, std::wstring_view line, const char* what) {
  std::string bytes = WideToAnsi(line) + "\r\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
      ThrowSystemError(GetLastError(), what);
    if (written == 0) ThrowSystemError(ERROR_WRITE_FAULT, what);
    done += written;
  }
}

void WriteLine(DWORD stream, std::wstring_view line, const char* what) {
  HANDLE handle = StandardHandle(stream, what);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode))
    WriteToConsole(handle, line, what);
  else
    WriteBytes(handle, line, what);
}

}  // namespace

void WriteOutputLine(std::u16string_view line) {
  WriteLine(STD_OUTPUT_HANDLE, {reinterpret_cast<const wchar_t*>(line.data()), line.size()},
            "Cannot write to standard output");
}

void WriteErrorLine(std::string_view description) {
  WriteLine(STD_ERROR_HANDLE, Utf8ToWide(description), "Cannot write to standard error");
}

}  // namespace Platform
