// The clipboard through the session's command-line helper (wl-copy, xclip,
// xsel), for sessions whose clipboard we cannot serve ourselves.
#pragma once

#include <string>

namespace Platform {

// Runs the helper WAYLAND_DISPLAY or DISPLAY calls for with text on its
// standard input, and waits for it to hand the selection on. Throws
// std::runtime_error naming the reason when there is none, it fails, or it
// ends without taking the whole text.
void CopyWithHelper(const std::string& text);

}  // namespace Platform
