// condivo-clipboard: the program that serves the clipboard once -p has
// ended, over libxcb and libwayland-client, as xclip and wl-copy do. It is a
// program image of its own, started with posix_spawn, so that its memory
// holds what it was handed and nothing of the run that started it: no copy
// of the clear password can be there. No other run maps those libraries.
#pragma once

#include <string_view>

namespace Platform {

enum class ClipboardServer { X11, Wayland };

// Its command line: the server to serve ("x11", "wayland") and the pid of
// the run that started it. The text is its standard input, to the end; its
// one answer (SelectionReport) goes to ClipboardReportFd.
constexpr std::string_view X11ServerArgument = "x11";
constexpr std::string_view WaylandServerArgument = "wayland";
constexpr int ClipboardReportFd = 3;

}  // namespace Platform
