// condivo-clipboard's main: takes the text, detaches itself from the run
// that started it, and serves.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "ClipboardServer.h"
#include "ReadAll.h"
#include "SelectionReport.h"
#include "WaylandSelection.h"
#include "X11Selection.h"

int main(int argc, char* argv[]) {
  // First: the image exec gave is dumpable again, and it is about to hold
  // the encoded password for as long as it serves.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (argc != 3) return 2;
  std::string_view server = argv[1];
  char* end = nullptr;
  long parent = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || parent <= 0) return 2;
  // An interrupted run ends this process until it has answered (the report
  // lifts it); a run that is gone already gets no server.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  if (::getppid() != static_cast<pid_t>(parent)) return 1;
  ::signal(SIGHUP, SIG_IGN);  // closing the terminal must not empty the clipboard
  ::signal(SIGPIPE, SIG_IGN);
  Platform::SelectionReport report(Platform::ClipboardReportFd, static_cast<pid_t>(parent));
  std::string text;
  if (Platform::ReadAll(STDIN_FILENO, text) != 0) {
    report.Send(Platform::SelectionStart::Failed, "the clipboard process could not read the text");
    return 1;
  }
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }
  try {
    if (server == Platform::WaylandServerArgument)
      Platform::ServeWaylandClipboard(text, report);
    else if (server == Platform::X11ServerArgument)
      Platform::ServeX11Clipboard(text, report);
    else
      report.Send(Platform::SelectionStart::Failed, "the clipboard process was asked for no server it knows");
  } catch (...) {
    report.Send(Platform::SelectionStart::Failed, "the clipboard process failed");
    return 1;
  }
  return 0;
}
