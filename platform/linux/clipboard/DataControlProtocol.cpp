// The data-control protocol's interface tables, as wayland-scanner
// generates them (C, compiled here as C++). The header first, so that the
// tables get the external linkage its declarations give them.
#include "wlr-data-control-unstable-v1-client-protocol.h"

// The generated tables ask for hidden visibility, which a declaration seen
// before cannot change: the program exports nothing anyway.
#pragma GCC diagnostic ignored "-Wattributes"
#include "wlr-data-control-unstable-v1.c"
