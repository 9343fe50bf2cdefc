// The part of the Win32 API that FunzioniBase calls, declared for Linux.
// The program's loader (../Win32NetLoader.cpp) defines the functions and
// hands each to the connection layer (platform/linux/net), which works over
// the user's GVfs session; they have C linkage, as Win32 declares them.
#pragma once

#include <cstdint>
#include <string>

#include "Win32ErrorCodes.h"

#define WINAPI  // one calling convention here

using DWORD = std::uint32_t;
using BOOL = int;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
struct HWND__;
using HWND = HWND__*;

struct NETRESOURCEW {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPWSTR lpLocalName;
  LPWSTR lpRemoteName;
  LPWSTR lpComment;
  LPWSTR lpProvider;
};
using LPNETRESOURCEW = NETRESOURCEW*;

// Macros under #ifndef, as windef.h has them: GLib's own TRUE and FALSE are
// the same kind, so either may come first.
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

// The system error codes, with winerror.h's names and numbers.
#define CONDIVO_DEFINE_CODE(name, number, shown) inline constexpr DWORD name = number;
CONDIVO_WIN32_ERROR_CODES(CONDIVO_DEFINE_CODE)
#undef CONDIVO_DEFINE_CODE

inline constexpr DWORD RESOURCETYPE_ANY = 0;
inline constexpr DWORD RESOURCETYPE_DISK = 1;
inline constexpr DWORD CONNECT_UPDATE_PROFILE = 0x1;
inline constexpr DWORD CONNECT_INTERACTIVE = 0x8;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

extern "C" {
DWORD WINAPI WNetAddConnection3W(HWND hwndOwner, LPNETRESOURCEW lpNetResource, LPCWSTR lpPassword, LPCWSTR lpUserName,
                                 DWORD dwFlags);
DWORD WINAPI WNetCancelConnection2W(LPCWSTR lpName, DWORD dwFlags, BOOL fForce);
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
}

// Our texts are char16_t; the API's are WCHAR.
inline LPWSTR WideText(std::u16string& text) { return text.data(); }
inline LPCWSTR WideText(const std::u16string& text) { return text.c_str(); }
