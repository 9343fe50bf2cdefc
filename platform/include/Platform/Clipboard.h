// Replaces the desktop clipboard with a text. Throws std::runtime_error
// (or a subclass) naming the reason when the clipboard cannot be written;
// the caller says that it was the clipboard.
#pragma once

#include <string>

namespace Platform {

void SetClipboardText(const std::u16string& text);

}  // namespace Platform
