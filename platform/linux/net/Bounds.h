// Every bound on what the connection layer waits for, in one place: nothing
// outside the process is waited on without one of these. docs/linux.md's
// table of bounds is checked against Documented below by a unit test.
#pragma once

#include <chrono>
#include <cstddef>

#include "DocumentedBound.h"

namespace LinuxNet::Bounds {

using std::chrono::milliseconds;

// A bus that accepts and never answers would hold g_bus_get_sync for ever.
inline constexpr milliseconds BusConnect{3000};
// Each call to the bus or to gvfsd; a live one answers in milliseconds.
inline constexpr milliseconds BusCall{3000};
// Attributes of a path in a mounted share: a frozen server must not hold -c.
inline constexpr milliseconds Query{3000};
// gvfsd-smb gives up on a silent server after 20 s; this leaves it room.
inline constexpr milliseconds Mount{30000};
// The backend answers an unmount itself, after its own flush to the server.
inline constexpr milliseconds Unmount{10000};
// A call cancelled at its bound usually ends at once; one that does not is
// left behind rather than waited for.
inline constexpr milliseconds CancelGrace{500};
// A call cancelled because a signal asked the run to stop, to end.
inline constexpr milliseconds InterruptedCall{3000};
// After a signal, a mount gvfsd-smb is still making: it completes (and is
// then taken down) or gives up once the server answers, or when gvfsd-smb
// gives up on a silent server after 20 s.
inline constexpr milliseconds InterruptedMount{25000};
// A new mount's folder in the FUSE view, to answer before "Connesso a":
// gvfsd-fuse takes up to 1.8 s (measured) to learn of a mount.
inline constexpr milliseconds FolderAnswers{5000};
// Each libsmbclient probe after a plain GVfs failure (at most two).
inline constexpr milliseconds SmbProbe{5000};
// Another run holding the server: longer than any mount it may be making
// would be needless, shorter would turn a slow login into ERROR_BUSY.
inline constexpr milliseconds SessionLockWait{10000};
// gvfsd-fuse lets go of a file a moment after its last close.
inline constexpr milliseconds ClosingFiles{300};
// A fatal GLib error after a mount was asked for: the mount's teardown, a
// listing and an unmount (each bounded on its own), with some to spare.
inline constexpr milliseconds FatalTeardown{15000};
// Mounts whose backends outlived a previous gvfsd register with a new one.
inline constexpr milliseconds Reregister{1000};

// How often the last two look again while they wait.
inline constexpr milliseconds ClosingFilesPoll{20};
inline constexpr milliseconds ReregisterPoll{100};
inline constexpr milliseconds InterruptedMountPoll{50};
inline constexpr milliseconds FolderAnswersPoll{20};

// Not a time: the address space a connect sets aside for taking its mount
// down (MemoryReserve.h), enough for a listing and an unmount through GIO.
inline constexpr std::size_t TeardownMemory = 4 << 20;
// Nor this: the address space GIO's GVfs client takes to start (its module,
// a thread's stack), with room to spare. Without it, a GIO that fell back
// to its local VFS may have done so for want of memory.
inline constexpr std::size_t GvfsClientMemory = 16 << 20;

// Each bound above by the wait docs/linux.md's table names it with.
using Platform::DocumentedBound;
inline constexpr DocumentedBound Documented[] = {
    {"the session bus handshake (Linux)", BusConnect},
    {"each call to gvfsd: its name, the mount list, finding a mount", BusCall},
    {"reading attributes (the \"gia' esistente\" check)", Query},
    {"a mount", Mount},
    {"a call cancelled at its bound, to end", CancelGrace},
    {"a call cancelled by SIGINT, SIGTERM, SIGHUP or SIGQUIT, to end", InterruptedCall},
    {"after SIGINT, SIGTERM, SIGHUP or SIGQUIT, a mount still under way", InterruptedMount},
    {"a new mount's folder in the FUSE view, to answer", FolderAnswers},
    {"each libsmbclient probe after a plain GVfs failure, or of the password given when the keyring's logged on",
     SmbProbe},
    {"an unmount", Unmount},
    {"after a fatal GLib error, taking down the mount the run asked for", FatalTeardown},
    {"the session lock of a server, held by another run", SessionLockWait},
    {"a file closed a moment ago, before `-d` counts it as open", ClosingFiles},
    {"surviving mounts re-registering, when our call started gvfsd", Reregister},
};

}  // namespace LinuxNet::Bounds
