// The user's GVfs session as one run of the layer sees it: the main context
// its calls run on, its bus connection, whether it stopped answering, and
// the calls that did not end when cancelled. The module's entry points make
// one for the run and pass it down to every call; a test makes its own.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <vector>

#include "GioError.h"
#include "Owned.h"

namespace LinuxNet {

struct PendingCall;

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One context for every call of the run: GVfs keeps its connections to
  // the backends, and they deliver to the context they were made on.
  GMainContext* Context() const { return context_.get(); }

  // Connected once, on first need (SessionBus.h); null until then.
  GDBusConnection* Bus() const { return bus_.get(); }
  void SetBus(GDBusConnection* bus) { bus_.reset(bus); }

  // Set when the bus or gvfsd did not answer within its bound: the session
  // is not asked again in this run, and every later call answers this.
  const GioError& Stalled() const { return stalled_; }
  void Stall(GioError error) { stalled_ = error; }

  // A call that did not end even when cancelled: its callback may still
  // come, so what it writes to lives as long as the session.
  void LeaveBehind(std::unique_ptr<PendingCall> call);

  // The signal that asked the run to stop (Interruptions.h), 0 while none
  // came. While the run is finishing a step that must not be cut in two
  // (an unmount), a signal waits for it; otherwise it ends every wait, and
  // a call under way is cancelled.
  int Interruption() const { return interruption_; }
  void Interrupt(int signal) {
    if (!interruption_) interruption_ = signal;
  }
  bool Finishing() const { return finishing_; }
  void SetFinishing(bool finishing) { finishing_ = finishing; }
  bool StopsWaiting() const { return interruption_ != 0 && !finishing_; }

 private:
  Owned<GMainContext, g_main_context_unref> context_;
  Owned<GDBusConnection, g_object_unref> bus_;
  GioError stalled_;
  std::vector<std::unique_ptr<PendingCall>> leftBehind_;
  int interruption_ = 0;
  bool finishing_ = false;
};

}  // namespace LinuxNet
