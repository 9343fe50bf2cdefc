// The module's one export, over the X11 and Wayland selection servers.
#include "ClipboardModule.h"

#include <string>

#include "SelectionReport.h"
#include "WaylandSelection.h"
#include "X11Selection.h"

extern "C" __attribute__((visibility("default"))) void condivo_serve_clipboard(int server, const char* text,
                                                                               std::size_t size, int reportFd,
                                                                               pid_t parent) {
  Platform::SelectionReport report(reportFd, parent);
  // Nothing may cross back into the program's own runtime.
  try {
    std::string bytes(text, size);
    if (server == static_cast<int>(Platform::ClipboardServer::Wayland))
      Platform::ServeWaylandClipboard(bytes, report);
    else
      Platform::ServeX11Clipboard(bytes, report);
  } catch (...) {
    report.Send(Platform::SelectionStart::Failed, "the clipboard module failed");
  }
}
