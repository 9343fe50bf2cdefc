// GLib's and GVfs's own log lines never reach the program's standard error
// or output, which carry only the program's lines and its unhandled
// failures. What they say goes to the debug log (the journal) when
// G_MESSAGES_DEBUG asks for it, as it names their domain or "all". A fatal
// one, after which GLib would end the process, is the exception: it goes
// to standard error as the program's one line for an unhandled failure,
// ended by CR LF, and the process ends with status 1.
#pragma once

namespace LinuxNet {

// Once per process, before the first call into GLib that may log.
void RouteGlibLog();

}  // namespace LinuxNet
