// GLib's and GVfs's own log lines never reach the program's standard error
// or output, which carry only the program's lines and its unhandled
// failures. What they say goes to the debug log (the journal) when
// G_MESSAGES_DEBUG asks for it, as it names their domain or "all".
#pragma once

namespace LinuxNet {

// Once per process, before the first call into GLib that may log.
void RouteGlibLog();

}  // namespace LinuxNet
