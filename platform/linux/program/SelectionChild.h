// The child process that serves a selection after the program ends, as
// xclip and wl-copy do: started with fork, it tells its parent once whether
// it holds the selection, then serves it on its own.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "SelectionReport.h"

namespace Platform {

// Runs serve in a child that holds no descriptor of ours (its standard
// streams are /dev/null), sits in a session of its own with SIGHUP ignored,
// and ends when serve returns. Returns the child's answer; one that does
// not come within bound ends the child, and throws, naming what.
SelectionAnswer StartSelectionChild(const std::function<void(SelectionReport&)>& serve, std::chrono::milliseconds bound,
                                    const std::string& what);

}  // namespace Platform
