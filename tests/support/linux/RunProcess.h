// Runs a program as a child process and collects what it wrote. Call it
// as ProcessTest::Run inside a test fixture (testing::Test has a Run too).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ProcessTest {

struct Outcome {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  bool timedOut = false;
  std::string out;  // standard output, bytes as written
  std::string err;
};

struct Options {
  // Variables to set (a value) or remove (std::nullopt) in a copy of our
  // own environment.
  std::map<std::string, std::optional<std::string>> environment;
  std::string workingDirectory;  // empty: ours
  std::chrono::milliseconds timeout{60000};
};

// argv[0] is the program's path. Standard input is /dev/null. SIGINT,
// SIGTERM, SIGHUP and SIGQUIT start with their default action, whatever
// ours is.
Outcome Run(const std::vector<std::string>& argv, const Options& options = {});

// The same, started and not yet waited for: its pid, for signals.
class Running {
 public:
  Running(int pid, int out, int err, std::chrono::milliseconds timeout);
  ~Running();  // waits, when Wait has not
  Running(Running&& other) noexcept;
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  Running& operator=(Running&&) = delete;

  int Pid() const { return pid_; }
  // What it wrote and how it ended; bounded by the timeout from the start.
  Outcome Wait();

 private:
  int pid_;
  int out_;
  int err_;
  std::chrono::steady_clock::time_point deadline_;
  bool waited_ = false;
};
Running Start(const std::vector<std::string>& argv, const Options& options = {});

}  // namespace ProcessTest

namespace ProcessTest {

// The changes to our own environment that sourcing a shell file makes (as
// the services scripts write their sessions' env.sh): variables it sets,
// and the ones it unsets as std::nullopt. Empty when bash fails.
std::map<std::string, std::optional<std::string>> EnvironmentChangesOf(const std::string& shellFile);

}  // namespace ProcessTest
