#include "Win32Api.h"

// Not built yet: see WNetAddConnection3W.cpp.
DWORD GetFileAttributesW(LPCWSTR) { return INVALID_FILE_ATTRIBUTES; }
