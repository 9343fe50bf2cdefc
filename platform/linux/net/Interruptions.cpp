#include "Interruptions.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace LinuxNet {
namespace {

constexpr int Held[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler touches, the one state a signal handler can reach: the
// first signal that came, and where to say so to the waiting context.
// GLib's own signal sources take no SIGQUIT, and tell a signal only through
// a thread of their own, which a run about to end may not wait for.
struct Arrivals {
  std::atomic<int> first{0};
  std::atomic<int> wake{-1};
};
Arrivals& TheArrivals() {
  static Arrivals arrivals;
  return arrivals;
}

// With its default action back and nothing in its way, the signal ends the
// process as if it had never been held. Async-signal-safe.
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

void Arrive(int signal) {
  int saved = errno;
  int none = 0;
  // A second signal: the user will not wait for the first to be dealt with.
  if (!TheArrivals().first.compare_exchange_strong(none, signal)) EndBy(signal);
  char byte = 1;
  if (int wake = TheArrivals().wake.load(); wake >= 0) (void)!write(wake, &byte, 1);
  errno = saved;
}

gboolean Woken(gint fd, GIOCondition, gpointer data) {
  char bytes[16];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  auto* session = static_cast<Session*>(data);
  session->Interrupt(TheArrivals().first.load());
  return G_SOURCE_CONTINUE;
}

}  // namespace

Interruptions::Interruptions(Session& session) : session_(session) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  wakeRead_.reset(ends[0]);
  wakeWrite_.reset(ends[1]);
  TheArrivals().first = 0;
  TheArrivals().wake = wakeWrite_.get();
  source_ = g_unix_fd_source_new(wakeRead_.get(), G_IO_IN);
  g_source_set_callback(source_, G_SOURCE_FUNC(Woken), &session, nullptr);
  g_source_attach(source_, session.Context());
  struct sigaction arrive {};
  arrive.sa_handler = Arrive;
  sigemptyset(&arrive.sa_mask);
  for (int signal : Held) sigaddset(&arrive.sa_mask, signal);
  arrive.sa_flags = SA_RESTART;
  for (int signal : Held) {
    // One the caller ignores (nohup, a shell's background job) stays so.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    if (sigaction(signal, &arrive, &previous) == 0) held_.push_back({signal, previous});
  }
}

// Once the caller's own action is back, a signal takes it; one that came
// before has been noted by then.
Interruptions::~Interruptions() {
  for (const auto& [signal, previous] : held_) sigaction(signal, &previous, nullptr);
  int signal = TheArrivals().first.load();
  TheArrivals().wake = -1;
  g_source_destroy(source_);
  g_source_unref(source_);
  if (signal) EndBy(signal);
}

int Interruptions::Received() {
  if (int signal = TheArrivals().first.load()) session_.Interrupt(signal);
  return session_.Interruption();
}

void Interruptions::WaitFor(std::chrono::milliseconds time) {
  bool expired = false;
  g_autoptr(GSource) timer = g_timeout_source_new(static_cast<guint>(time.count()));
  g_source_set_callback(
      timer,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(timer, session_.Context());
  while (!expired) g_main_context_iteration(session_.Context(), TRUE);
  g_source_destroy(timer);
}

}  // namespace LinuxNet
