// libcondivo-clipboard.so: the clipboard the program serves itself, over
// libxcb and libwayland-client. Loaded only in the child that serves the
// selection, so that no other run maps those libraries; one C entry point,
// plain values across.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace Platform {

enum class ClipboardServer : int { X11 = 0, Wayland = 1 };

// Serves text on the session's display and answers the parent through
// reportFd, as SelectionReport does; returns when serving ends.
using ServeClipboardFunction = void(int server, const char* text, std::size_t size, int reportFd, pid_t parent);
constexpr const char* ServeClipboardName = "condivo_serve_clipboard";

}  // namespace Platform
