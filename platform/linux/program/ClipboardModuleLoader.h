// The serving child's side of libcondivo-clipboard.so.
#pragma once

#include <string>

#include "ClipboardModule.h"
#include "SelectionReport.h"

namespace Platform {

// Loads the module from where the build put it (beside the program, or the
// install's library folder, both from the program's own real path) and
// serves text through it; a module that does not load is reported as the
// failure it is.
void ServeThroughModule(ClipboardServer server, const std::string& text, SelectionReport& report);

}  // namespace Platform
