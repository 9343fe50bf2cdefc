// The Wayland clipboard served by ourselves through the compositor's
// data-control interface (wlroots compositors such as sway, KWin).
#pragma once

#include <string>

#include "SelectionChild.h"

namespace Platform {

// In the serving child: connects to WAYLAND_DISPLAY and sets the selection
// with the text types and the password-manager hint, reports, then serves
// until another client replaces it or the compositor goes. NoConnection
// when there is no compositor to reach or it offers no data-control.
void ServeWaylandClipboard(const std::string& text, SelectionReport& report);

}  // namespace Platform
