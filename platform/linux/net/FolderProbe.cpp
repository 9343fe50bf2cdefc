#include "FolderProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "ModuleLoader.h"
#include "SpawnRecords.h"

namespace LinuxNet {
namespace {

[[noreturn]] void Failed(int error, const std::string& step) {
  throw std::system_error(error, std::generic_category(), "folder probe: " + step);
}

// Nothing of the run goes with it: not the caller's streams (a caller that
// reads our output to its end would wait for it), not our other
// descriptors, working folder, terminal, signal mask or environment.
// posix_spawn rather than fork: no copy of our memory, which holds the
// password, is left behind.
pid_t Spawn(const std::string& program, const std::string& folder, int reportFd) {
  Platform::SpawnActions actions;
  if (actions.error) Failed(actions.error, "posix_spawn_file_actions_init");
  Platform::SpawnAttributes attributes;
  if (attributes.error) Failed(attributes.error, "posix_spawnattr_init");
  sigset_t none;
  sigemptyset(&none);
  int error = posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions.actions, reportFd, STDOUT_FILENO);
  if (!error) error = posix_spawn_file_actions_addopen(&actions.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions.actions, STDERR_FILENO + 1);
  if (!error) error = posix_spawn_file_actions_addchdir_np(&actions.actions, "/");
  if (!error) error = posix_spawnattr_setsigmask(&attributes.attributes, &none);
  if (!error) error = posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (!error) {
    std::string name = "condivo-folder-probe";
    std::string where = folder;
    char* argv[] = {name.data(), where.data(), nullptr};
    char* environment[] = {nullptr};
    error = posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes, argv, environment);
  }
  if (error) Failed(error, "cannot start " + program);
  return pid;
}

}  // namespace

FolderProbe::FolderProbe(const std::string& folder) {
  Platform::ProgramFile program = Platform::FindProgramFile(CONDIVO_FOLDER_PROBE, CONDIVO_NET_MODULE_FROM_PROGRAM);
  if (program.path.empty()) Failed(ENOENT, program.failure);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Failed(errno, "pipe");
  report_.reset(ends[0]);
  Platform::UniqueFd writing(ends[1]);
  started_ = Spawn(program.path, folder, writing.get());
}

FolderProbe::~FolderProbe() {
  report_.reset();
  Reap();
}

// The first process only forks the one that looks and ends, with the
// fork's errno if that failed: it is reaped once it has, never waited for.
int FolderProbe::Reap() {
  int status = 0;
  if (started_ <= 0 || waitpid(started_, &status, WNOHANG) == 0) return 0;
  started_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

bool FolderProbe::Answered() {
  if (int error = Reap()) Failed(error, "fork");
  if (answered_ || !report_) return answered_;
  pollfd ready{report_.get(), POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return false;
  char byte = 0;
  ssize_t n = read(report_.get(), &byte, 1);
  if (n < 0 && errno == EINTR) return false;
  answered_ = n == 1 && byte == FolderAnswered;
  // Anything else, or the end, is a probe that ended without an answer:
  // none will come, and the run waits out its bound.
  report_.reset();
  return answered_;
}

}  // namespace LinuxNet
