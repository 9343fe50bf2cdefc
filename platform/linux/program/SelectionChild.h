// The process that serves a selection after the program ends, as xclip and
// wl-copy do: condivo-clipboard, started with posix_spawn. It tells the run
// once whether it holds the selection, then serves it on its own.
#pragma once

#include <chrono>
#include <string>

#include "ClipboardServer.h"
#include "SelectionReport.h"

namespace Platform {

// Starts condivo-clipboard for server with text on its standard input (a
// memory file, never its command line or environment). It holds no
// descriptor of ours (its standard streams are /dev/null), sits in a
// session of its own in /, and ends when serving ends. Returns its answer;
// one that does not come within bound ends it, and throws, naming what.
SelectionAnswer StartSelectionChild(ClipboardServer server, const std::string& text, std::chrono::milliseconds bound,
                                    const std::string& what);

}  // namespace Platform
