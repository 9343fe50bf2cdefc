/*
 * In the serving child, loads the clipboard module and hands serving to its entry point. A module
 * that does not open, or lacks the entry symbol, is sent through report as Failed.
 */
#include "ClipboardModuleLoader.h"

#include <dlfcn.h>

#include "ModuleLoader.h"

namespace Platform {

void ServeThroughModule(ClipboardServer server, const std::string& text, SelectionReport& report) {
  OpenedModule module = OpenProgramModule(CONDIVO_CLIPBOARD_MODULE, CONDIVO_MODULE_FROM_PROGRAM);
  if (!module.handle) {
    report.Send(SelectionStart::Failed, module.failure);
    return;
  }
  auto* serve = FindSymbol<ServeClipboardFunction>(module.handle, ServeClipboardName);
  if (!serve) {
    report.Send(SelectionStart::Failed, ::dlerror());
    return;
  }
  serve(static_cast<int>(server), text.data(), text.size(), report.fd(), report.parent());
}

}  // namespace Platform
