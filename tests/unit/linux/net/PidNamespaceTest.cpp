#include "PidNamespace.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that holds the descriptors it was given until it is ended: in
// this PID namespace, or in one of its own below it.
struct Holder {
  pid_t pid = -1;     // as our namespace numbers it
  pid_t parent = -1;  // the process that made the namespace, when there is one
  explicit Holder(bool namespaceOfItsOwn) {
    int report[2];
    if (pipe(report) != 0) return;
    parent = fork();
    if (parent == 0) {
      if (namespaceOfItsOwn && unshare(CLONE_NEWPID) != 0) _exit(1);
      pid_t holder = fork();
      if (holder == 0) {
        for (;;) pause();
      }
      (void)!write(report[1], &holder, sizeof holder);
      waitpid(holder, nullptr, 0);
      _exit(0);
    }
    if (read(report[0], &pid, sizeof pid) != sizeof pid) pid = -1;
    close(report[0]);
    close(report[1]);
  }
  ~Holder() {
    if (pid > 0) kill(pid, SIGKILL);
    if (parent > 0) waitpid(parent, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
};

// The bus here is the other end of a socketpair: it numbers processes as
// we do only when the process named holds that end and is in our PID
// namespace.
TEST(BusNumbersAsWeDo, OnlyForAHolderOfThePeerInOurPidNamespace) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  {
    Holder here(false), below(true);
    ASSERT_GT(here.pid, 0);
    ASSERT_GT(below.pid, 0) << "a PID namespace needs root";
    // Both hold both ends now; then this process lets go of the peer end.
    close(pair[1]);
    EXPECT_TRUE(LinuxNet::BusNumbersAsWeDo(pair[0], here.pid));
    EXPECT_FALSE(LinuxNet::BusNumbersAsWeDo(pair[0], below.pid)) << "a holder in a namespace below ours";
    EXPECT_FALSE(LinuxNet::BusNumbersAsWeDo(pair[0], getpid())) << "a process that no longer holds the peer";
    EXPECT_FALSE(LinuxNet::BusNumbersAsWeDo(pair[0], 0));
  }
  close(pair[0]);
}

}  // namespace
