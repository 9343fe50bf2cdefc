#include "BoundedCall.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Bounds.h"
#include "NetOutcomes.h"

namespace LinuxNet {
namespace {

gboolean SetFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// Runs the session's context until the flag is set, the time has passed,
// or (unless told to wait for it) a signal asked the run to stop.
enum class OnSignal { Stop, Wait };
void IterateFor(Session& session, const bool& done, std::chrono::milliseconds time,
                OnSignal onSignal = OnSignal::Stop) {
  GMainContext* context = session.Context();
  bool expired = false;
  g_autoptr(GSource) timer = g_timeout_source_new(static_cast<guint>(time.count()));
  g_source_set_callback(timer, SetFlag, &expired, nullptr);
  g_source_attach(timer, context);
  while (!done && !expired && !(onSignal == OnSignal::Stop && session.StopsWaiting()))
    g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
}

// GLib runs some calls (the bus connection among them) on threads of a pool
// of its own, and a pool that cannot make a thread leaves the call never
// started, with nothing said. A bound that ran out where no thread can be
// made now is that failure of the layer (std::system_error), not a silent
// peer.
void RequireThreads() {
  std::thread([] {}).join();
}

}  // namespace

GioError TimedOut() { return {G_IO_ERROR, G_IO_ERROR_TIMED_OUT}; }

GioError RunBounded(Session& session, Waits waits, std::chrono::milliseconds bound, const StartCall& start,
                    OwnedObject* object) {
  if (session.Stalled()) return session.Stalled();
  auto ranOut = [&] {
    RequireThreads();
    if (waits == Waits::OnSession) session.Stall(TimedOut());
    return TimedOut();
  };
  GMainContext* context = session.Context();
  g_main_context_push_thread_default(context);
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  auto pending = std::make_unique<PendingCall>();
  start(pending.get(), cancellable);
  IterateFor(session, pending->done, bound);
  // A signal cancels the call, whose outcome is then waited for: a mount
  // may have been made all the same, and the caller must know to undo it.
  bool interrupted = !pending->done && session.StopsWaiting();
  bool late = !pending->done && !interrupted;
  if (!pending->done) {
    g_cancellable_cancel(cancellable);
    IterateFor(session, pending->done, interrupted ? Bounds::InterruptedCall : Bounds::CancelGrace, OnSignal::Wait);
  }
  g_main_context_pop_thread_default(context);
  if (!pending->done) {
    session.LeaveBehind(std::move(pending));
    return interrupted ? GioError{G_IO_ERROR, G_IO_ERROR_CANCELLED} : ranOut();
  }
  if (late) return ranOut();
  if (object) *object = std::move(pending->object);
  GioError error = pending->error ? ErrorOf(pending->error.get()) : GioError{};
  ThrowIfShortage(error);
  return error;
}

void WaitOnContext(Session& session, const bool& done, std::chrono::milliseconds time) {
  GMainContext* context = session.Context();
  g_main_context_push_thread_default(context);
  IterateFor(session, done, time);
  g_main_context_pop_thread_default(context);
}

void RunCancelledAfter(std::chrono::milliseconds bound, GCancellable* cancellable, const std::function<void()>& call) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!returned.wait_for(lock, bound, [&] { return done; })) g_cancellable_cancel(cancellable);
  });
  call();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
}

}  // namespace LinuxNet
