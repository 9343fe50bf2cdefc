/*
 * Starts a program with posix_spawn, with its output and error on two pipes, collects both until
 * they close or the deadline passes, then reaps it. Start gives the child our environment with the
 * options' changes, a process group of its own and four signals reset to default. Running owns the
 * pid and the read ends, and Wait, or the destructor if Wait was not called, drains and reaps them
 * once. EnvironmentChangesOf runs bash through Run to source a file and compares the environment
 * it prints with ours.
 */
#include "RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace ProcessTest {
namespace {

// Our entries go into a map keyed by name, so the child's list comes out sorted by name and
// entries without '=' are dropped. A value in the options replaces or adds a variable, and nullopt
// erases it.
std::vector<std::string> ChildEnvironment(const Options& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// The pointers point into texts, so texts must outlive the result and must not change size. The
// trailing nullptr ends the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Running Start(const std::vector<std::string>& argv, const Options& options) {
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps every pipe end out of the program except the copies dup2 places on 1 and
  // 2, which lose that flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 makes the group id equal to the child's pid, which Wait's kill(-pid_) relies on.
  posix_spawnattr_setpgroup(&attributes, 0);  // so a timeout can end its helpers too
  // A test run from a shell's background job would pass on ignored signals.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(options);
  pid_t pid;
  int error = posix_spawn(&pid, args[0].c_str(), &actions, &attributes, Pointers(args).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent closes its write ends so that reads see end-of-file once every holder of them has
  // exited.
  close(outPipe[1]);
  close(errPipe[1]);
  if (error != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
  }
  return Running(pid, outPipe[0], errPipe[0], options.timeout);
}

Running::Running(int pid, int out, int err, std::chrono::milliseconds timeout)
    : pid_(pid), out_(out), err_(err), deadline_(std::chrono::steady_clock::now() + timeout) {}

// The source is marked as waited so its destructor does not wait on the same pid again.
Running::Running(Running&& other) noexcept
    : pid_(other.pid_), out_(other.out_), err_(other.err_), deadline_(other.deadline_), waited_(other.waited_) {
  other.waited_ = true;
}

Running::~Running() {
  if (!waited_) Wait();
}

Outcome Running::Wait() {
  waited_ = true;
  Outcome outcome;
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    // The deadline was fixed at Start, so time before Wait counts: with 60 s and Wait called 10 s
    // later, 50 s are left.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      // After the group is killed, the loop ends with pipes possibly still open; they are closed
      // below, and waitpid reaps the killed child.
      kill(-pid_, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);

  int status = 0;
  // waitpid has no bound here and is retried only on EINTR.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

Outcome Run(const std::vector<std::string>& argv, const Options& options) { return Start(argv, options).Wait(); }

}  // namespace ProcessTest

namespace ProcessTest {
namespace {

// A last entry with no trailing NUL still counts; entries without '=' are dropped.
std::map<std::string, std::string> ParseNulList(const std::string& bytes) {
  std::map<std::string, std::string> variables;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    std::string entry = bytes.substr(start, end - start);
    if (std::size_t equals = entry.find('='); equals != std::string::npos)
      variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    start = end + 1;
  }
  return variables;
}

}  // namespace

std::map<std::string, std::optional<std::string>> EnvironmentChangesOf(const std::string& shellFile) {
  // The file's path goes in as $1, after "bash" as $0, so bash never reads it as code; env -0
  // prints NUL-separated entries.
  Outcome sourced = Run({"/bin/bash", "-c", "source \"$1\" && exec /usr/bin/env -0", "bash", shellFile});
  if (sourced.status != 0) return {};
  std::map<std::string, std::string> after = ParseNulList(sourced.out);
  std::map<std::string, std::optional<std::string>> changes;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    // Our variables that are missing after sourcing count as unset.
    if (!after.contains(name)) changes[name] = std::nullopt;
  }
  for (const auto& [name, value] : after) {
    const char* ours = std::getenv(name.c_str());
    // bash's own bookkeeping is not the file's doing.
    if (name == "_" || name == "SHLVL" || name == "PWD" || name == "OLDPWD") continue;
    if (!ours || value != ours) changes[name] = value;
  }
  return changes;
}

}  // namespace ProcessTest
