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

// Why condivo-clipboard could not serve the session's display servers, so
// far; none of it is a failure while a helper may still copy.
struct NotServed {
  std::string reasons;
  // Serving when condivo-clipboard now serves the selection; otherwise why
  // the display cannot be served that way is kept, for the caller to try
  // something else. A display that was reached and failed ends the run.
  SelectionStart Serve(ClipboardServer server, const std::string& text, const std::string& name) {
    SelectionAnswer answer = StartSelectionChild(server, text, ClipboardBounds::SelectionAnswer, name);
    if (answer.start == SelectionStart::Failed) throw std::runtime_error(answer.reason);
    if (answer.start != SelectionStart::Serving) reasons += answer.reason + "; ";
    return answer.start;
  }
};

}  // namespace

// Served by ourselves where we can, so that the text goes with the marker
// that keeps it out of clipboard managers' history; the helpers offer one
// type only. A helper that fails too is reported after what made us try it.
void SetClipboardText(const std::u16string& text) {
  std::string bytes = Utf16ToUtf8(text);
  bool x11 = IsSet("DISPLAY");
  NotServed notServed;
  if (IsSet("WAYLAND_DISPLAY")) {
    SelectionStart start = notServed.Serve(ClipboardServer::Wayland, bytes, "the Wayland compositor");
    if (start == SelectionStart::Serving) return;
    // A name left from another session (an X session started from a
    // Wayland one's terminal): the X display, if it opens, is this one's. A
    // compositor that answers without data-control is the session's all the
    // same, and its helper serves it.
    if (start == SelectionStart::Unreachable && x11 &&
        notServed.Serve(ClipboardServer::X11, bytes, "the X display") == SelectionStart::Serving)
      return;
  } else if (x11) {
    if (notServed.Serve(ClipboardServer::X11, bytes, "the X display") == SelectionStart::Serving) return;
  }
  try {
    CopyWithHelper(bytes);
  } catch (const std::runtime_error& failure) {
    if (notServed.reasons.empty()) throw;
    throw std::runtime_error(notServed.reasons + failure.what());
  }
}

}  // namespace Platform
