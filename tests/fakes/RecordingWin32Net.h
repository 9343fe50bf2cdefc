// Stands in for the operating system below FunzioniBase: records what each
// call receives and answers what the test set.
#pragma once

#include <optional>
#include <string>

#include "Win32Api.h"

namespace RecordingWin32Net {

// A text as received: absent when the pointer was null.
using Received = std::optional<std::u16string>;

struct AddConnectionCall {
  int count = 0;
  HWND owner = nullptr;
  bool resourceGiven = false;
  DWORD scope = 0, type = 0, displayType = 0, usage = 0;
  Received localName, remoteName, comment, provider, password, userName;
  DWORD flags = 0;
};

struct CancelConnectionCall {
  int count = 0;
  Received name;
  DWORD flags = 0;
  BOOL force = 0;
};

struct AttributesCall {
  int count = 0;
  Received fileName;
};

struct Answers {
  DWORD addConnection = 0;
  DWORD cancelConnection = 0;
  DWORD fileAttributes = INVALID_FILE_ATTRIBUTES;
};

extern AddConnectionCall lastAdd;
extern CancelConnectionCall lastCancel;
extern AttributesCall lastAttributes;
extern Answers answers;

// Forgets every call and restores the default answers.
void Reset();

}  // namespace RecordingWin32Net
