#include "Platform/Clipboard.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ClipboardBounds.h"
#include "ClipboardHelper.h"
#include "SelectionChild.h"
#include "Utf8.h"

namespace Platform {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Serving when condivo-clipboard now serves the selection; otherwise why
// the session's display cannot be served that way, for the caller to try
// something else. A display that was reached and failed ends the run.
SelectionStart Serve(ClipboardServer server, const std::string& text, const std::string& name) {
  SelectionAnswer answer = StartSelectionChild(server, text, ClipboardBounds::SelectionAnswer, name);
  if (answer.start == SelectionStart::Failed) throw std::runtime_error("Clipboard unavailable: " + answer.reason);
  return answer.start;
}

}  // namespace

// Served by ourselves where we can, so that the text goes with the marker
// that keeps it out of clipboard managers' history; the helpers offer one
// type only.
void SetClipboardText(const std::u16string& text) {
  std::string bytes = Utf16ToUtf8(text);
  bool x11 = IsSet("DISPLAY");
  if (IsSet("WAYLAND_DISPLAY")) {
    SelectionStart start = Serve(ClipboardServer::Wayland, bytes, "the Wayland compositor");
    if (start == SelectionStart::Serving) return;
    // A name left from another session (an X session started from a
    // Wayland one's terminal): the X display, if it opens, is this one's.
    if (start == SelectionStart::Unreachable && x11 &&
        Serve(ClipboardServer::X11, bytes, "the X display") == SelectionStart::Serving)
      return;
  } else if (x11) {
    if (Serve(ClipboardServer::X11, bytes, "the X display") == SelectionStart::Serving) return;
  }
  CopyWithHelper(bytes);
}

}  // namespace Platform
