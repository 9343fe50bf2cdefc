// The connection layer module's whole interface: three C functions, one per
// Win32 call the program makes. The module defines them (Exports.cpp) and
// its export map lets only them out (NetModule.map); the program's loader
// (Win32NetLoader.cpp), which defines the Win32 names themselves, looks
// them up by these names. Their names are the module's own, so that each
// Win32 name has one definition in the program.
#pragma once

#include "Win32Api.h"

extern "C" {
DWORD CondivoNetAddConnection(LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR userName);
DWORD CondivoNetCancelConnection(LPCWSTR name, BOOL force);
DWORD CondivoNetFileAttributes(LPCWSTR fileName);
}
