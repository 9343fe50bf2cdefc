// GLib first, the shim after it: the shim must take GLib's TRUE and FALSE
// as they are (its macros are guarded, as windef.h's are). A compile-time
// check: built with warnings as errors, a redefinition fails the build.
#include <glib.h>

#include "Win32Api.h"

static_assert(TRUE == 1 && FALSE == 0);
