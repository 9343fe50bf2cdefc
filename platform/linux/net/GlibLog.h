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

// What a fatal message does before the run ends, on the thread that armed
// it: a connect takes down the mount it may have made (MadeMount), within
// Bounds::FatalTeardown. A fatal message of another thread ends the run
// as before: that thread may be the one every bus call waits on.
using Teardown = void (*)(void* context);
void ArmFatalTeardown(Teardown teardown, void* context);
void DisarmFatalTeardown();

}  // namespace LinuxNet
