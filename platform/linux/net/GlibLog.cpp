#include "GlibLog.h"

#include <glib.h>

#include <unistd.h>

#include <cstring>
#include <string_view>

#include "WriteAll.h"

namespace LinuxNet {
namespace {

bool Asked(const char* domain) {
  const char* asked = g_getenv("G_MESSAGES_DEBUG");
  if (!asked || !*asked) return false;
  g_auto(GStrv) names = g_strsplit_set(asked, " ,", -1);
  for (char** name = names; *name; ++name)
    if (std::strcmp(*name, "all") == 0 || (domain && std::strcmp(*name, domain) == 0)) return true;
  return false;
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

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  const char* domain = nullptr;
  std::string_view message;
  for (gsize k = 0; k < count; ++k) {
    if (std::strcmp(fields[k].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[k].value);
    if (std::strcmp(fields[k].key, "MESSAGE") == 0) message = FieldText(fields[k]);
  }
  if (Asked(domain)) g_log_writer_journald(level, fields, count, nullptr);
  if (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) EndWith(domain ? domain : "", message);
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

void RouteGlibLog() {
  static const bool routed =
      (g_log_set_writer_func(Writer, nullptr, nullptr), g_set_printerr_handler(PrintedByGlib), true);
  (void)routed;
}

}  // namespace LinuxNet
