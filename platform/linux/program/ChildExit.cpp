/*
 * Waits for a child through a pidfd polled against a steady-clock deadline, and reaps it only once
 * poll shows it has ended. EndChild kills the child and the group it may lead, then reaps it.
 */
#include "ChildExit.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "UniqueFd.h"

namespace Platform {

bool WaitForChild(pid_t pid, std::chrono::milliseconds bound, int& status) {
  // glibc 2.36 declares pidfd_open without C linkage for C++: the system call.
  UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidFd) throw std::system_error(errno, std::generic_category(), "pidfd_open");
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{pidFd.get(), POLLIN, 0};
    // The time left is rounded up, so no wait falls short of the deadline. Once the deadline has
    // passed, a zero timeout only checks. EINTR loops back and recomputes what is left.
    int polled = ::poll(&ready, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (polled < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
    if (polled > 0) break;
    if (polled == 0) return false;
  }
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  return true;
}

void EndChild(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace Platform
