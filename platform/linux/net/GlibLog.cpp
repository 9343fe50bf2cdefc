#include "GlibLog.h"

#include <glib.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>

#include "Bounds.h"
#include "WriteAll.h"

namespace LinuxNet {
namespace {

// Whether G_MESSAGES_DEBUG names the domain or "all". Without allocating:
// the message may be GLib's own "failed to allocate".
bool Asked(const char* domain) {
  const char* asked = g_getenv("G_MESSAGES_DEBUG");
  if (!asked) return false;
  std::string_view names(asked);
  while (!names.empty()) {
    std::size_t end = names.find_first_of(" ,");
    std::string_view name = names.substr(0, end);
    if (name == "all" || (domain && !name.empty() && name == domain)) return true;
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  return false;
}

// The teardown a fatal message runs first, and the thread that may run it.
struct FatalTeardown {
  std::atomic<Teardown> teardown{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<pthread_t> owner{};
};
FatalTeardown& TheFatalTeardown() {
  static FatalTeardown armed;
  return armed;
}

// A field's text; a length of -1 means NUL-terminated.
std::string_view FieldText(const GLogField& field) {
  const char* text = static_cast<const char*>(field.value);
  if (!text) return {};
  return field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
}

// GLib ends the process after a fatal message (an error, or a critical made
// fatal): the message is what it died of, so it is the one line the
// program prints for a failure nothing handled, and the status is 1, as for
// any such failure. Written from the stack alone, with WriteAll (write(2)
// and the signal mask): the process may be out of memory, or in no state
// for more.
[[noreturn]] void EndWith(std::string_view domain, std::string_view message) {
  Platform::WriteAll(STDERR_FILENO, "Network layer failed: ");
  Platform::WriteAll(STDERR_FILENO, domain.empty() ? "GLib" : domain);
  Platform::WriteAll(STDERR_FILENO, ": ");
  char piece[256];
  std::size_t used = 0;
  for (char c : message) {
    piece[used++] = (c == '\r' || c == '\n') ? ' ' : c;
    if (used == sizeof piece) {
      Platform::WriteAll(STDERR_FILENO, {piece, used});
      used = 0;
    }
  }
  Platform::WriteAll(STDERR_FILENO, {piece, used});
  Platform::WriteAll(STDERR_FILENO, "\r\n");
  _exit(1);
}

// A teardown that does not end in time ends the run as the message would.
void TeardownTooLong(int) {
  Platform::WriteAll(STDERR_FILENO, "Network layer failed: GLib: a fatal error, and no time to undo the run\r\n");
  _exit(1);
}

// Once, on the arming thread only; bounded by an alarm, since GLib may
// hold a lock of the context the teardown runs.
void RunFatalTeardown() {
  FatalTeardown& armed = TheFatalTeardown();
  if (!pthread_equal(armed.owner.load(), pthread_self())) return;
  Teardown teardown = armed.teardown.exchange(nullptr);
  if (!teardown) return;
  struct sigaction bounded {};
  bounded.sa_handler = TeardownTooLong;
  sigemptyset(&bounded.sa_mask);
  sigaction(SIGALRM, &bounded, nullptr);
  alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(Bounds::FatalTeardown).count()));
  teardown(armed.context.load());
  alarm(0);
}

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  const char* domain = nullptr;
  std::string_view message;
  for (gsize k = 0; k < count; ++k) {
    if (std::strcmp(fields[k].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[k].value);
    if (std::strcmp(fields[k].key, "MESSAGE") == 0) message = FieldText(fields[k]);
  }
  if (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) {
    RunFatalTeardown();
    EndWith(domain ? domain : "", message);
  }
  if (Asked(domain)) g_log_writer_journald(level, fields, count, nullptr);
  return G_LOG_WRITER_HANDLED;
}

// What GLib prints itself, past its log (GIO's "Failed to load module"
// when a module of its own cannot be mapped): to the journal when asked
// for, as a log line would go.
void PrintedByGlib(const gchar* text) {
  if (Asked("GLib"))
    g_log_structured_standard("GLib", G_LOG_LEVEL_DEBUG, __FILE__, G_STRINGIFY(__LINE__), G_STRFUNC, "%s", text);
}

}  // namespace

void ArmFatalTeardown(Teardown teardown, void* context) {
  FatalTeardown& armed = TheFatalTeardown();
  armed.owner = pthread_self();
  armed.context = context;
  armed.teardown = teardown;
}

void DisarmFatalTeardown() { TheFatalTeardown().teardown = nullptr; }

void RouteGlibLog() {
  static const bool routed =
      (g_log_set_writer_func(Writer, nullptr, nullptr), g_set_printerr_handler(PrintedByGlib), true);
  (void)routed;
}

}  // namespace LinuxNet
