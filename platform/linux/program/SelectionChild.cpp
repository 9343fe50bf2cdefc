#include "SelectionChild.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include "ChildExit.h"
#include "UniqueFd.h"

namespace Platform {
namespace {

[[noreturn]] void Unavailable(const std::string& reason) {
  throw std::runtime_error("Clipboard unavailable: " + reason);
}

// Everything of the parent the child must not keep: its streams (a caller
// capturing them would wait for the child), its other descriptors, its
// working folder (it may be a share that -d must see idle), its terminal.
int DetachChild(int reportFd, pid_t parent) {
  // An interrupted run ends the child that has not yet answered it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  if (::getppid() != parent) ::_exit(1);
  int moved = ::fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) ::_exit(1);
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) ::_exit(1);
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::dup2(null, stream) < 0) ::_exit(1);
  }
  if (moved > 3) ::close_range(3, moved - 1, 0);
  ::close_range(moved + 1, ~0U, 0);
  ::setsid();
  ::signal(SIGHUP, SIG_IGN);  // closing the terminal must not empty the clipboard
  ::signal(SIGPIPE, SIG_IGN);
  // It holds the encoded password for as long as it serves: no core file,
  // and no reading of its memory by the user's other processes.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (::chdir("/") != 0) ::_exit(1);
  return moved;
}

// Reads the child's answer: one byte of SelectionStart, then the reason,
// until the child closes its end. False when bound passed first.
bool ReadAnswer(int fd, std::chrono::milliseconds bound, std::string& bytes) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "Clipboard unavailable: poll");
    if (polled <= 0) continue;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "Clipboard unavailable: read");
  }
}

// How long a child that answered may take to end.
constexpr std::chrono::seconds AnsweredChildEnd{1};

}  // namespace

SelectionAnswer StartSelectionChild(const std::function<void(SelectionReport&)>& serve, std::chrono::milliseconds bound,
                                    const std::string& what) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "Clipboard unavailable: pipe");
  UniqueFd reading(pipeFds[0]);
  UniqueFd writing(pipeFds[1]);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "Clipboard unavailable: fork");
  if (pid == 0) {
    reading.reset();
    SelectionReport report(DetachChild(writing.release(), parent), parent);
    try {
      serve(report);
    } catch (...) {
      report.Send(SelectionStart::Failed, "the clipboard process failed");
      ::_exit(1);
    }
    ::_exit(0);
  }
  writing.reset();

  std::string bytes;
  if (!ReadAnswer(reading.get(), bound, bytes)) {
    EndChild(pid);
    Unavailable(what + " did not answer within " + std::to_string(bound.count() / 1000) + " s");
  }
  if (bytes.empty()) {
    int status = 0;
    if (!WaitForChild(pid, AnsweredChildEnd, status)) EndChild(pid);
    Unavailable("the clipboard process ended before it held the selection");
  }
  SelectionAnswer answer{static_cast<SelectionStart>(bytes[0]), bytes.substr(1)};
  if (answer.start != SelectionStart::Serving) {
    int status = 0;
    if (!WaitForChild(pid, AnsweredChildEnd, status)) EndChild(pid);
  }
  return answer;
}

}  // namespace Platform
