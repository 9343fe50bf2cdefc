// The shim first, GLib after it: GLib's TRUE and FALSE must meet macros of
// the same value, as they do after windef.h. A compile-time check: built
// with warnings as errors, a redefinition fails the build.
#include "Win32Api.h"

#include <glib.h>

static_assert(TRUE == 1 && FALSE == 0);
static_assert(sizeof(BOOL) == sizeof(gboolean));
