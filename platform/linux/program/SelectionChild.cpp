#include "SelectionChild.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "ChildExit.h"
#include "ClipboardBounds.h"
#include "ModuleLoader.h"
#include "SpawnRecords.h"
#include "TextFile.h"
#include "UniqueFd.h"

extern char** environ;

namespace Platform {
namespace {

[[noreturn]] void Unavailable(const std::string& reason) { throw std::runtime_error(reason); }

[[noreturn]] void Failed(int error, const std::string& step) {
  throw std::system_error(error, std::generic_category(), step);
}

std::string ServerProgram() {
  ProgramFile server = FindProgramFile(CONDIVO_CLIPBOARD_SERVER, CONDIVO_MODULE_FROM_PROGRAM);
  if (server.path.empty()) Unavailable(server.failure);
  return server.path;
}

// Everything of ours it must not keep: our streams (a caller capturing them
// would wait for it), our other descriptors, our working folder (it may be
// a share that -d must see idle), our terminal and signal mask. posix_spawn
// rather than fork: the run waits for no copy of its address space.
pid_t Spawn(const std::string& program, ClipboardServer server, int textFd, int reportFd) {
  SpawnActions spawnActions;
  SpawnAttributes spawnAttributes;
  if (spawnActions.error) Failed(spawnActions.error, "posix_spawn_file_actions_init");
  if (spawnAttributes.error) Failed(spawnAttributes.error, "posix_spawnattr_init");
  posix_spawn_file_actions_t& actions = spawnActions.actions;
  posix_spawnattr_t& attributes = spawnAttributes.attributes;
  sigset_t none;
  sigemptyset(&none);
  int error = posix_spawn_file_actions_adddup2(&actions, textFd, STDIN_FILENO);
  if (!error) error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions, reportFd, ClipboardReportFd);
  if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, ClipboardReportFd + 1);
  if (!error) error = posix_spawn_file_actions_addchdir_np(&actions, "/");
  if (!error) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (!error) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  if (error) Failed(error, "posix_spawn set-up");
  std::string name = "condivo-clipboard";
  std::string which(server == ClipboardServer::Wayland ? WaylandServerArgument : X11ServerArgument);
  std::string parent = std::to_string(::getpid());
  char* argv[] = {name.data(), which.data(), parent.data(), nullptr};
  pid_t pid = 0;
  error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  if (error) Failed(error, "cannot start " + program);
  return pid;
}

// Reads the child's answer: one byte of SelectionStart, then the reason,
// until the child closes its end; Serving has no reason, so it is whole at
// once, without waiting for the child to be scheduled again to close. False
// when bound passed first.
bool ReadAnswer(int fd, std::chrono::milliseconds bound, std::string& bytes) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR) Failed(errno, "poll");
    if (polled <= 0) continue;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || bytes == std::string(1, static_cast<char>(SelectionStart::Serving))) return true;
    if (n < 0 && errno != EINTR) Failed(errno, "read");
  }
}

}  // namespace

SelectionAnswer StartSelectionChild(ClipboardServer server, const std::string& text, std::chrono::milliseconds bound,
                                    const std::string& what) {
  std::string program = ServerProgram();
  // Read by nobody else: the run is not dumpable, so its descriptors are
  // root's alone to open.
  UniqueFd textFile = TextFile(text);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) Failed(errno, "pipe");
  UniqueFd reading(pipeFds[0]);
  UniqueFd writing(pipeFds[1]);
  pid_t pid = Spawn(program, server, textFile.get(), writing.get());
  writing.reset();
  textFile.reset();

  std::string bytes;
  if (!ReadAnswer(reading.get(), bound, bytes)) {
    EndChild(pid);
    Unavailable(what + " did not answer within " + std::to_string(bound.count() / 1000) + " s");
  }
  int status = 0;
  if (bytes.empty()) {
    if (!WaitForChild(pid, ClipboardBounds::AnsweredProcessEnd, status)) EndChild(pid);
    Unavailable("the clipboard process ended before it held the selection");
  }
  SelectionAnswer answer{static_cast<SelectionStart>(bytes[0]), bytes.substr(1)};
  if (answer.start != SelectionStart::Serving) {
    if (!WaitForChild(pid, ClipboardBounds::AnsweredProcessEnd, status)) EndChild(pid);
  }
  return answer;
}

}  // namespace Platform
