#include "GlibLog.h"

#include <glib.h>

#include <unistd.h>

#include <cstring>
#include <string>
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
// any such failure. WriteAll needs only write(2) and the signal mask: the
// process may be in no state for more.
[[noreturn]] void EndWith(std::string_view domain, std::string_view message) {
  std::string line = "Network layer failed: ";
  line += domain.empty() ? "GLib" : domain;
  line += ": ";
  for (char c : message) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += "\r\n";
  Platform::WriteAll(STDERR_FILENO, line);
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

}  // namespace

void RouteGlibLog() {
  static const bool routed = (g_log_set_writer_func(Writer, nullptr, nullptr), true);
  (void)routed;
}

}  // namespace LinuxNet
