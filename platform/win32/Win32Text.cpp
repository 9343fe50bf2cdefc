/*
 * Converts between UTF-16 and UTF-8 or the ANSI code page through the Win32 conversion calls, and
 * turns Win32 error codes into exceptions. Each conversion first asks for the output size, then
 * converts into a string of exactly that size.
 */
#include "Win32Text.h"

#include <stdexcept>

namespace Platform {
namespace {

std::string Narrow(UINT codePage, std::wstring_view text) {
  // An empty input would make the size query return 0, which the check below treats as a failure.
  if (text.empty()) return {};
  int length = static_cast<int>(text.size());
  // With no output buffer this call returns only the byte count needed. For example, L"é" in UTF-8
  // gives 2.
  int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) ThrowSystemError(GetLastError(), "WideCharToMultiByte");
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view bytes) {
  if (bytes.empty()) return {};
  int length = static_cast<int>(bytes.size());
  // Without MB_ERR_INVALID_CHARS a stray byte becomes U+FFFD instead of failing.
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) ThrowSystemError(GetLastError(), "MultiByteToWideChar");
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, out.data(), size);
  return out;
}

std::string WideToUtf8(std::wstring_view text) { return Narrow(CP_UTF8, text); }

std::string WideToAnsi(std::wstring_view text) { return Narrow(CP_ACP, text); }

std::string SystemErrorText(DWORD code) {
  LPWSTR buffer = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // If FormatMessageW fails, the buffer stays null and the length is 0, so the text is empty.
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  // The system ends its texts with a line break; ours are one line.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  // Codes with no system text still give a message, such as "error 1222".
  if (text.empty()) return "error " + std::to_string(code);
  return WideToUtf8(text);
}

void ThrowSystemError(DWORD code, const std::string& context) {
  throw std::runtime_error(context + ": " + SystemErrorText(code));
}

}  // namespace Platform
