#include "Win32Api.h"

// Not built yet: the GVfs connection comes next. Until then, the honest
// answer is that no network service is available.
DWORD WNetAddConnection3W(HWND, LPNETRESOURCEW, LPCWSTR, LPCWSTR, DWORD) { return 1222; }
