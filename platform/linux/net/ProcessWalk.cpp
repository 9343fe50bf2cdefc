#include "ProcessWalk.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "NetOutcomes.h"
#include "Owned.h"

namespace LinuxNet {
namespace {

std::optional<int> ProcessNumber(const char* name) {
  int pid = 0;
  const char* end = name + std::char_traits<char>::length(name);
  auto [last, error] = std::from_chars(name, end, pid);
  if (error != std::errc() || last != end || name == end) return std::nullopt;
  return pid;
}

std::size_t Cores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return static_cast<std::size_t>(std::max(CPU_COUNT(&cores), 1));
}

// How many threads the descriptors left to this process allow: each
// looks at a process with a few open at once, and the rest of the run
// keeps its own. Fewer threads make the walk slower, never shorter.
std::size_t ThreadsTheDescriptorsAllow() {
  constexpr rlim_t KeptForTheRun = 32, PerThread = 4;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  if (limit.rlim_cur <= KeptForTheRun + PerThread) return 1;
  return static_cast<std::size_t>((limit.rlim_cur - KeptForTheRun) / PerThread);
}

}  // namespace

std::size_t WalkThreads(std::size_t processes, std::size_t cores) {
  return std::clamp<std::size_t>(processes / ProcessesPerThread, 1, std::max<std::size_t>(cores, 1));
}

std::optional<bool> AnyProcess(const std::function<bool(int proc, const char* pid)>& matches) {
  Owned<DIR, closedir> listing(opendir("/proc"));
  if (!listing) {
    ThrowIfShortage(errno);
    return std::nullopt;
  }
  std::vector<int> pids;
  while (dirent* entry = readdir(listing.get()))
    if (std::optional<int> pid = ProcessNumber(entry->d_name)) pids.push_back(*pid);
  std::sort(pids.begin(), pids.end(), std::greater<>());

  const int proc = dirfd(listing.get());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> found{false};
  // A look that throws (a shortage of our own) ends the walk, and the
  // caller gets it once every thread has stopped.
  std::mutex failedLock;
  std::exception_ptr failed;
  auto walk = [&] {
    char name[16];
    for (std::size_t at; !found.load(std::memory_order_relaxed) && (at = next++) < pids.size();) {
      *std::to_chars(name, name + sizeof name - 1, pids[at]).ptr = '\0';
      try {
        if (matches(proc, name)) found = true;
      } catch (...) {
        std::lock_guard<std::mutex> hold(failedLock);
        if (!failed) failed = std::current_exception();
        found = true;
      }
    }
  };
  // A thread that cannot be started (the user's process limit reached)
  // leaves its share to the others: the walk is slower, never shorter.
  std::vector<std::thread> helpers;
  const std::size_t threads = std::min(WalkThreads(pids.size(), Cores()), ThreadsTheDescriptorsAllow());
  for (std::size_t more = threads - 1; more > 0; --more) {
    try {
      helpers.emplace_back([&] {
        // Named, so that a look at the process (top -H, /proc) tells them.
        pthread_setname_np(pthread_self(), WalkThreadName);
        walk();
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  walk();
  for (std::thread& helper : helpers) helper.join();
  if (failed) std::rethrow_exception(failed);
  return found.load();
}

}  // namespace LinuxNet
