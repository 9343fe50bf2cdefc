// Share connections through the operating system's network-connection
// service, and the names of its result codes. FunzioniBase is Italian for
// "basic functions", the library's given name, kept like the program's
// Italian messages.
#pragma once

#include <cstdint>
#include <string>

// The owner window's handle type, as the Win32 headers declare it; the
// front end need not see those headers.
struct HWND__;

namespace FunzioniBase {

using WindowHandle = HWND__*;

using ResultCode = std::int32_t;

std::size_t CountChar(const std::u16string& text, char16_t character);

// \\server\share of a UNC path; the empty text for anything else.
std::u16string ShareRoot(const std::u16string& path);

// Connects to the share root of remotePath. silent: the service never asks
// the user for credentials.
ResultCode ConnectShare(WindowHandle owner, const std::u16string& localName, const std::u16string& remotePath,
                        const std::u16string& userName, const std::u16string& password, bool silent);

ResultCode DisconnectShare(const std::u16string& name, bool force, bool updateProfile);

// True when path is a directory that can be reached now.
bool ConnectionExists(const std::u16string& path);

// The symbolic name of a known code, a sentence with the number otherwise.
std::u16string NetErrorText(ResultCode code);

}  // namespace FunzioniBase
