// The X11 clipboard served by ourselves over libxcb: CLIPBOARD with the
// text targets and the password-manager hint.
#pragma once

#include <string>

#include "SelectionChild.h"

namespace Platform {

// In the serving child: connects to DISPLAY, takes CLIPBOARD, reports, then
// serves text until another client takes the selection or the server goes.
void ServeX11Clipboard(const std::string& text, SelectionReport& report);

}  // namespace Platform
