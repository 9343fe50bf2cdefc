// The X11 clipboard served by ourselves over libxcb: CLIPBOARD with the
// text targets, MULTIPLE and the password-manager hint.
#pragma once

#include <string>

#include "SelectionReport.h"

namespace Platform {

// In condivo-clipboard: connects to DISPLAY, takes CLIPBOARD, reports, then
// serves text until another client takes the selection or the server goes.
void ServeX11Clipboard(const std::string& text, SelectionReport& report);

}  // namespace Platform
