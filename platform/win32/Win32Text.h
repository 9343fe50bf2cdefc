// Text conversions and error reporting at the edges of the Windows build.
#pragma once

#include <string>
#include <string_view>

#include "Win32Api.h"

namespace Platform {

std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);
// The system's ANSI code page; characters it lacks become its default one.
std::string WideToAnsi(std::wstring_view text);

// The system's own description of an error code, in UTF-8.
std::string SystemErrorText(DWORD code);

// A failure whose what() carries the context and the system's description
// of a Win32 error code.
[[noreturn]] void ThrowSystemError(DWORD code, const std::string& context);

}  // namespace Platform
