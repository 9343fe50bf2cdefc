#include "ClipboardHelper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "ChildExit.h"
#include "ClipboardBounds.h"
#include "SpawnRecords.h"
#include "TextFile.h"
#include "UniqueFd.h"

extern char** environ;

namespace Platform {
namespace {

struct Helper {
  std::string path;
  std::vector<std::string> arguments;  // argv[0] first
};

[[noreturn]] void Unavailable(const std::string& reason) { throw std::runtime_error(reason); }

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

// The helper Linux users expect for the session they are in.
Helper ChooseHelper() {
  if (IsSet("WAYLAND_DISPLAY")) {
    std::string path = FindOnPath("wl-copy");
    if (path.empty()) Unavailable("WAYLAND_DISPLAY is set but wl-copy was not found on PATH");
    return {path, {"wl-copy"}};
  }
  if (IsSet("DISPLAY")) {
    if (std::string path = FindOnPath("xclip"); !path.empty()) return {path, {"xclip", "-selection", "clipboard"}};
    if (std::string path = FindOnPath("xsel"); !path.empty()) return {path, {"xsel", "--clipboard", "--input"}};
    Unavailable("DISPLAY is set but neither xclip nor xsel was found on PATH");
  }
  Unavailable("no desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set)");
}

// Starts the helper with the text file as its standard input; returns the error
// number of the first set-up step or of posix_spawn that failed.
int Spawn(Helper& helper, int inputFd, pid_t& pid) {
  SpawnActions spawnActions;
  SpawnAttributes spawnAttributes;
  if (spawnActions.error) return spawnActions.error;
  if (spawnAttributes.error) return spawnAttributes.error;
  posix_spawn_file_actions_t& actions = spawnActions.actions;
  posix_spawnattr_t& attributes = spawnAttributes.attributes;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // The helper keeps serving the selection after it reports success, so it
  // must not hold our output streams open: a caller capturing them would
  // wait for it.
  int error = posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
  if (!error) error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (!error) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A group of its own, so that a helper that never ends can be ended with
  // whatever it started.
  if (!error) error = posix_spawnattr_setpgroup(&attributes, 0);
  if (!error) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  if (error) return error;
  std::vector<char*> argv;
  for (std::string& argument : helper.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return posix_spawn(&pid, helper.path.c_str(), &actions, &attributes, argv.data(), environ);
}

}  // namespace

void CopyWithHelper(const std::string& text) {
  Helper helper = ChooseHelper();
  // The text goes on standard input only, never on the command line or in
  // the environment, where other users' processes could read it. A file
  // the helper reads rather than a pipe: the reads move the offset we share
  // with it, so a helper that ends without taking all of it is seen.
  UniqueFd input = TextFile(text);
  pid_t pid;
  if (int spawnError = Spawn(helper, input.get(), pid))
    throw std::system_error(spawnError, std::generic_category(), "cannot start " + helper.path);

  const std::string& name = helper.arguments.front();
  int status = 0;
  if (!WaitForChild(pid, ClipboardBounds::Helper, status)) {
    EndChild(pid);
    Unavailable(name + " did not finish within " + std::to_string(ClipboardBounds::Helper.count() / 1000) +
                " s and was ended");
  }
  if (WIFSIGNALED(status)) Unavailable(name + " was ended by signal " + std::to_string(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0) Unavailable(name + " failed with exit status " + std::to_string(WEXITSTATUS(status)));
  if (long long taken = BytesTaken(input.get()); taken != static_cast<long long>(text.size()))
    Unavailable(name + " ended without reading the text (it took " + std::to_string(taken) + " of " +
                std::to_string(text.size()) + " bytes)");
}

}  // namespace Platform
