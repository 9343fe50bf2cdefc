#include "Platform/Clipboard.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ClipboardHelper.h"
#include "ClipboardModuleLoader.h"
#include "SelectionChild.h"
#include "Utf8.h"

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
bool ServedByUs(ClipboardServer server, const std::string& text, const std::string& name) {
  SelectionAnswer answer = StartSelectionChild(
      [&](SelectionReport& report) { ServeThroughModule(server, text, report); }, SelectionAnswerWait, name);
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
    if (ServedByUs(ClipboardServer::Wayland, bytes, "the Wayland compositor")) return;
  } else if (IsSet("DISPLAY")) {
    if (ServedByUs(ClipboardServer::X11, bytes, "the X display")) return;
  }
  CopyWithHelper(bytes);
}

}  // namespace Platform
