// The part of the Win32 API that FunzioniBase calls, declared for Linux.
// Our own layer (platform/linux/WNet*.cpp, GetFileAttributesW.cpp) defines
// the functions over the user's GVfs session.
#pragma once

#include <cstdint>
#include <string>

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

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD RESOURCETYPE_ANY = 0;
inline constexpr DWORD RESOURCETYPE_DISK = 1;
inline constexpr DWORD CONNECT_UPDATE_PROFILE = 0x1;
inline constexpr DWORD CONNECT_INTERACTIVE = 0x8;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

DWORD WINAPI WNetAddConnection3W(HWND hwndOwner, LPNETRESOURCEW lpNetResource, LPCWSTR lpPassword,
                                 LPCWSTR lpUserName, DWORD dwFlags);
DWORD WINAPI WNetCancelConnection2W(LPCWSTR lpName, DWORD dwFlags, BOOL fForce);
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);

// Our texts are char16_t; the API's are WCHAR.
inline LPWSTR WideText(std::u16string& text) { return text.data(); }
inline LPCWSTR WideText(const std::u16string& text) { return text.c_str(); }
