// The clipboard through the session's command-line helper (wl-copy, xclip,
// xsel), for sessions whose clipboard we cannot serve ourselves.
#pragma once

#include <string>

namespace Platform {

// Runs the helper WAYLAND_DISPLAY or DISPLAY calls for with text on its
// standard input, and waits for it to hand the selection on. Throws
// "Clipboard unavailable: ..." when there is none or it fails.
void CopyWithHelper(const std::string& text);

}  // namespace Platform
