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

// Writes all of size units (characters or bytes) through write, which
// says how many it took from the offset given.
template <typename Write>
void WriteAll(std::size_t size, const char* what, Write write) {
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    if (!write(done, static_cast<DWORD>(size - done), written)) ThrowSystemError(GetLastError(), what);
    if (written == 0) ThrowSystemError(ERROR_WRITE_FAULT, what);
    done += written;
  }
}

// A console window shows text in its own (OEM) code page, so ANSI bytes
// would show as other letters there: it gets the UTF-16 text itself.
void WriteToConsole(HANDLE console, std::wstring_view line, const char* what) {
  std::wstring text = std::wstring(line) + L"\r\n";
  WriteAll(text.size(), what, [&](std::size_t done, DWORD count, DWORD& written) {
    return WriteConsoleW(console, text.data() + done, count, &written, nullptr);
  });
}

// Files and pipes get the ANSI bytes, what callers have always captured.
// Straight to the handle: the C runtime's text mode would turn our CR LF
// into CR CR LF, and its buffer could hold a line back while the next step
// (the clipboard, a network call) runs.
void WriteBytes(HANDLE handle, std::wstring_view line, const char* what) {
  std::string bytes = WideToAnsi(line) + "\r\n";
  WriteAll(bytes.size(), what, [&](std::size_t done, DWORD count, DWORD& written) {
    return WriteFile(handle, bytes.data() + done, count, &written, nullptr);
  });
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
