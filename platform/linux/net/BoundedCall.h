// Waiting on GIO within a bound: a call runs on the session's own main
// context until its callback comes or its bound passes, so that it blocks,
// as the Win32 functions do, and no other source of the process runs
// meanwhile. A bound that runs out answers G_IO_ERROR_TIMED_OUT. Not every
// wait of the layer passes here, but each has its bound from Bounds.h: a
// bus call its own timeout (CallBus), the polls of MountTracker and
// CancelConnection a deadline, FolderProbe's thread the wait of
// AddConnection that owns it, libsmbclient its timeout (SmbProbe).
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>

#include "GioError.h"
#include "Owned.h"
#include "Session.h"

namespace LinuxNet {

using OwnedObject = Owned<GObject, g_object_unref>;

// An asynchronous call's outcome, filled in by its callback.
struct PendingCall {
  bool done = false;
  Owned<GError, g_error_free> error;
  OwnedObject object;  // the call's result, when it is an object
  void Finish(gpointer result, GError* failure) {
    object.reset(static_cast<GObject*>(result));
    error.reset(failure);
    done = true;
  }
};

GioError TimedOut();

// Who a call waits on: a call to the bus or to gvfsd that runs out stalls
// the session for the run; one that waits on a server does not.
enum class Waits { OnSession, OnServer };

// Starts the call (start hands the PendingCall to its callback) and waits
// up to bound. When the bound passes the call is cancelled, and given
// Bounds::CancelGrace to end; one that does not is left with the session.
// A stalled session answers at once. object, when given, takes the result.
using StartCall = std::function<void(PendingCall*, GCancellable*)>;
GioError RunBounded(Session& session, Waits waits, std::chrono::milliseconds bound, const StartCall& start,
                    OwnedObject* object = nullptr);

// Runs the session's context until done is set or the time has passed: for
// a signal the caller has subscribed to on that context.
void WaitOnContext(Session& session, const bool& done, std::chrono::milliseconds time);

// Runs a blocking call on this thread, cancelling the cancellable from a
// watchdog thread if it has not returned by the bound. For GIO calls whose
// asynchronous form does not answer on a context they did not make.
void RunCancelledAfter(std::chrono::milliseconds bound, GCancellable* cancellable, const std::function<void()>& call);

}  // namespace LinuxNet
