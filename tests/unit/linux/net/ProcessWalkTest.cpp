/*
 * Tests the process walk: WalkThreads sizes the thread count from processes and cores, and
 * AnyProcess calls a callback for each process, maybe from several threads, and says whether any
 * call returned true.
 */
#include "ProcessWalk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// By the table: at least one thread, never more than the cores; 200 processes give 3 threads on 4
// cores and 1 on one core, and 0 cores still give 1.
TEST(WalkThreads, OneMoreForEachShareOfProcessesUpToTheCores) {
  struct Case {
    std::size_t processes, cores, threads;
  } cases[] = {
      {0, 2, 1}, {63, 2, 1}, {128, 2, 2}, {10000, 2, 2}, {10000, 0, 1}, {200, 4, 3}, {200, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinuxNet::WalkThreads(c.processes, c.cores), c.threads) << c.processes << " on " << c.cores;
}

// Children enough that the walk is spread over threads where there are
// cores for them; until the test ends.
struct Sleepers {
  std::vector<pid_t> pids;
  explicit Sleepers(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      pid_t child = fork();
      if (child == 0) {
        for (;;) pause();
      }
      if (child > 0) pids.push_back(child);
    }
  }
  ~Sleepers() {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
};

// Every process once, whatever the threads: none missed, none twice.
TEST(AnyProcess, LooksAtEveryProcessOnceAndFindsOne) {
  Sleepers sleepers(2 * LinuxNet::ProcessesPerThread);
  ASSERT_EQ(sleepers.pids.size(), 2 * LinuxNet::ProcessesPerThread);
  // The callback can run on several threads at once, so seen is guarded.
  std::mutex guard;
  std::vector<int> seen;
  std::optional<bool> found = LinuxNet::AnyProcess([&](int proc, const char* pid) {
    EXPECT_GE(proc, 0);
    std::lock_guard<std::mutex> lock(guard);
    seen.push_back(std::stoi(pid));
    // Returning false keeps the walk going, so every process is reached and the result is false
    // rather than no answer.
    return false;
  });
  EXPECT_EQ(found, false);
  std::sort(seen.begin(), seen.end());
  // After sorting, two equal neighbours mean a process was visited twice.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a process looked at twice";
  for (pid_t pid : sleepers.pids) EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), pid)) << pid;
  EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), getpid()));

  const std::string sought = std::to_string(sleepers.pids.front());
  EXPECT_EQ(LinuxNet::AnyProcess([&](int, const char* pid) { return pid == sought; }), true);
}

}  // namespace
