// The Wayland clipboard served by ourselves through the compositor's
// data-control interface (wlroots compositors such as sway, KWin).
#pragma once

#include <string>

#include "SelectionReport.h"

namespace Platform {

// In condivo-clipboard: connects to WAYLAND_DISPLAY and sets the selection
// with the text types and the password-manager hint, reports, then serves
// until another client replaces it or the compositor goes, and writes out
// the pastes under way. Unreachable when no compositor answers to the
// name; Unsupported when it offers no data-control.
void ServeWaylandClipboard(const std::string& text, SelectionReport& report);

}  // namespace Platform
