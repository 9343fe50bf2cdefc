// The Win32 API that FunzioniBase calls: the system's own.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winnetwk.h>

#include <string>

// Our texts are char16_t; the API's WCHAR is the 16-bit wchar_t.
static_assert(sizeof(WCHAR) == sizeof(char16_t));
inline LPWSTR WideText(std::u16string& text) { return reinterpret_cast<LPWSTR>(text.data()); }
inline LPCWSTR WideText(const std::u16string& text) { return reinterpret_cast<LPCWSTR>(text.c_str()); }
