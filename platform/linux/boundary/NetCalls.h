// The three Win32 calls of the connection layer as C++ functions. Exports.cpp
// puts the C entry points over them; these may throw, the entry points never.
#pragma once

#include "Win32Api.h"

namespace LinuxNet {

DWORD AddConnection(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName);
DWORD CancelConnection(LPCWSTR name, bool force);
DWORD FileAttributes(LPCWSTR fileName);

}  // namespace LinuxNet
