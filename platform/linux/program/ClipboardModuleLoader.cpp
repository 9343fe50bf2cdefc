#include "ClipboardModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

namespace Platform {
namespace {

std::string ProgramFolder() {
  std::string path(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

void ServeThroughModule(ClipboardServer server, const std::string& text, SelectionReport& report) {
  std::string folder = ProgramFolder();
  std::string tried;
  void* module = nullptr;
  // No search path, no working folder: what is loaded runs as us.
  for (std::string candidate :
       {folder + CONDIVO_CLIPBOARD_MODULE, folder + CONDIVO_MODULE_FROM_PROGRAM "/" CONDIVO_CLIPBOARD_MODULE}) {
    if (folder.empty()) break;
    if (::access(candidate.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + candidate;
      continue;
    }
    module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      report.Send(SelectionStart::Failed, ::dlerror());
      return;
    }
    break;
  }
  if (!module) {
    report.Send(SelectionStart::Failed, "no " + (tried.empty() ? std::string("/proc/self/exe") : tried));
    return;
  }
  auto* serve = reinterpret_cast<ServeClipboardFunction*>(::dlsym(module, ServeClipboardName));
  if (!serve) {
    report.Send(SelectionStart::Failed, ::dlerror());
    return;
  }
  serve(static_cast<int>(server), text.data(), text.size(), report.fd(), report.parent());
}

}  // namespace Platform
