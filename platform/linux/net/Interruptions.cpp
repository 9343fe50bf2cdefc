#include "Interruptions.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

namespace LinuxNet {
namespace {

constexpr int Held[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct Arrival {
  Session* session;
  int signal;
};

// With its default action back and nothing in its way, the signal ends the
// process as if it had never been held.
[[noreturn]] void EndBy(int signal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

gboolean Arrived(gpointer data) {
  auto* arrival = static_cast<Arrival*>(data);
  // A second signal: the user will not wait for the first to be dealt with.
  if (arrival->session->Interruption()) EndBy(arrival->signal);
  arrival->session->Interrupt(arrival->signal);
  return G_SOURCE_CONTINUE;
}

gboolean SetFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

Interruptions::Interruptions(Session& session) : session_(session) {
  for (int signal : Held) {
    // One the caller ignores (nohup, a shell's background job) stays so.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    GSource* source = g_unix_signal_source_new(signal);
    g_source_set_callback(source, Arrived, new Arrival{&session, signal},
                          [](gpointer data) { delete static_cast<Arrival*>(data); });
    g_source_attach(source, session.Context());
    held_.push_back(signal);
    sources_.push_back(source);
  }
}

// From the default action's return on, a signal ends the process itself;
// one GLib took before that is looked for once more. The last source of a
// signal gone, GLib gives it its default action too.
Interruptions::~Interruptions() {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  for (int signal : held_) sigaction(signal, &defaultAction, nullptr);
  int signal = Received();
  for (GSource* source : sources_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  if (signal) EndBy(signal);
}

int Interruptions::Received() {
  // GLib notes a signal at once and tells its source on the next iteration.
  while (g_main_context_iteration(session_.Context(), FALSE)) {
  }
  return session_.Interruption();
}

void Interruptions::WaitFor(std::chrono::milliseconds time) {
  bool expired = false;
  g_autoptr(GSource) timer = g_timeout_source_new(static_cast<guint>(time.count()));
  g_source_set_callback(timer, SetFlag, &expired, nullptr);
  g_source_attach(timer, session_.Context());
  while (!expired) g_main_context_iteration(session_.Context(), TRUE);
  g_source_destroy(timer);
}

}  // namespace LinuxNet
