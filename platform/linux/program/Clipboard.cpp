#include "Platform/Clipboard.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ClipboardHelper.h"
#include "SelectionChild.h"
#include "Utf8.h"
#include "WaylandSelection.h"
#include "X11Selection.h"

namespace Platform {
namespace {

// From the fork to the child's word that it holds the selection: a connect,
// a few round trips to the display server.
constexpr std::chrono::seconds SelectionAnswerWait{3};

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// True when a child of ours now serves the selection; false when the
// session's display cannot be reached that way, for the helper to try.
bool ServedByUs(void (*serve)(const std::string&, SelectionReport&), const std::string& text,
                const std::string& server) {
  SelectionAnswer answer =
      StartSelectionChild([&](SelectionReport& report) { serve(text, report); }, SelectionAnswerWait, server);
  if (answer.start == SelectionStart::Failed) throw std::runtime_error("Clipboard unavailable: " + answer.reason);
  return answer.start == SelectionStart::Serving;
}

}  // namespace

// Served by ourselves where we can, so that the text goes with the marker
// that keeps it out of clipboard managers' history; the helpers offer one
// type only.
void SetClipboardText(const std::u16string& text) {
  std::string bytes = Utf16ToUtf8(text);
  if (IsSet("WAYLAND_DISPLAY")) {
    if (ServedByUs(ServeWaylandClipboard, bytes, "the Wayland compositor")) return;
  } else if (IsSet("DISPLAY")) {
    if (ServedByUs(ServeX11Clipboard, bytes, "the X display")) return;
  }
  CopyWithHelper(bytes);
}

}  // namespace Platform
