#include "GlibLog.h"

#include <glib.h>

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

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  const char* domain = nullptr;
  for (gsize k = 0; k < count; ++k)
    if (std::strcmp(fields[k].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[k].value);
  if (Asked(domain)) g_log_writer_journald(level, fields, count, nullptr);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void RouteGlibLog() {
  static const bool routed = (g_log_set_writer_func(Writer, nullptr, nullptr), true);
  (void)routed;
}

}  // namespace LinuxNet
