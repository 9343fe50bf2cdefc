// Defining the system's functions here: with the Windows headers they are
// declared as DLL imports, which a definition may not be. These ask for plain
// declarations; elsewhere they mean nothing.
#define _KERNEL32_
#define _MPR_

#include "RecordingWin32Net.h"

namespace RecordingWin32Net {

AddConnectionCall lastAdd;
CancelConnectionCall lastCancel;
AttributesCall lastAttributes;
Answers answers;

void Reset() {
  lastAdd = {};
  lastCancel = {};
  lastAttributes = {};
  answers = {};
}

Received Take(LPCWSTR text) {
  if (text == nullptr) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

}  // namespace RecordingWin32Net

using RecordingWin32Net::Take;

DWORD WINAPI WNetAddConnection3W(HWND owner, LPNETRESOURCEW resource, LPCWSTR password, LPCWSTR userName, DWORD flags) {
  auto& call = RecordingWin32Net::lastAdd;
  ++call.count;
  call.owner = owner;
  call.resourceGiven = resource != nullptr;
  if (resource != nullptr) {
    call.scope = resource->dwScope;
    call.type = resource->dwType;
    call.displayType = resource->dwDisplayType;
    call.usage = resource->dwUsage;
    call.localName = Take(resource->lpLocalName);
    call.remoteName = Take(resource->lpRemoteName);
    call.comment = Take(resource->lpComment);
    call.provider = Take(resource->lpProvider);
  }
  call.password = Take(password);
  call.userName = Take(userName);
  call.flags = flags;
  return RecordingWin32Net::answers.addConnection;
}

DWORD WINAPI WNetCancelConnection2W(LPCWSTR name, DWORD flags, BOOL force) {
  auto& call = RecordingWin32Net::lastCancel;
  ++call.count;
  call.name = Take(name);
  call.flags = flags;
  call.force = force;
  return RecordingWin32Net::answers.cancelConnection;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
  ++RecordingWin32Net::lastAttributes.count;
  RecordingWin32Net::lastAttributes.fileName = Take(fileName);
  return RecordingWin32Net::answers.fileAttributes;
}

// Callers compiled against the Windows headers call through the DLL import
// slots, not by name; filling the slots here keeps them on the fake rather
// than on the system's functions.
extern "C" {
decltype(&WNetAddConnection3W) __imp_WNetAddConnection3W = &WNetAddConnection3W;
decltype(&WNetCancelConnection2W) __imp_WNetCancelConnection2W = &WNetCancelConnection2W;
decltype(&GetFileAttributesW) __imp_GetFileAttributesW = &GetFileAttributesW;
}
