#include "GlibLog.h"

#include <glib.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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

void WriteAll(std::string_view text) {
  for (std::size_t written = 0; written < text.size();) {
    ssize_t size = write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) break;
    written += static_cast<std::size_t>(size);
  }
}

// GLib ends the process after a fatal message (an error, or a critical made
// fatal): the message is what it died of, so it is the one line the
// program prints for a failure nothing handled, and the status is 1, as for
// any such failure. Written with write(2) from the stack alone: the process
// may be out of memory, or in no state for more.
[[noreturn]] void EndWith(std::string_view domain, std::string_view message) {
  WriteAll("Network layer failed: ");
  WriteAll(domain.empty() ? "GLib" : domain);
  WriteAll(": ");
  char piece[256];
  std::size_t used = 0;
  for (char c : message) {
    piece[used++] = (c == '\r' || c == '\n') ? ' ' : c;
    if (used == sizeof piece) {
      WriteAll({piece, used});
      used = 0;
    }
  }
  WriteAll({piece, used});
  WriteAll("\r\n");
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
