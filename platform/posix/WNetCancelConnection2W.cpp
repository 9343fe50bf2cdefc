#include "Win32Api.h"

// Not built yet: see WNetAddConnection3W.cpp.
DWORD WNetCancelConnection2W(LPCWSTR, DWORD, BOOL) { return 1222; }
