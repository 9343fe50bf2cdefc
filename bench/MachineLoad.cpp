// What a busy machine has that the -d rows are measured against:
//
//   machine_load PROCESSES DESCRIPTORS
//
// starts PROCESSES sleeping children and DESCRIPTORS more open descriptors
// (of /dev/null) in holders of 100 each, prints "ready", and ends with its
// children when its standard input closes or it is sent SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: machine_load PROCESSES DESCRIPTORS\n");
    return 2;
  }
  long processes = std::atol(argv[1]), descriptors = std::atol(argv[2]);
  const pid_t parent = getpid();
  std::vector<pid_t> children;
  for (long i = 0; i < processes; ++i) {
    pid_t child = fork();
    if (child < 0) {
      std::perror("machine_load: fork");
      break;
    }
    if (child == 0) {
      // Gone with the parent, however it goes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      for (;;) pause();
    }
    children.push_back(child);
  }
  bool complete = static_cast<long>(children.size()) == processes, held = true;
  // The descriptors, 100 a holder: a user's machine spreads its open files
  // over many processes, and a walk of /proc pays for each process it
  // opens as well as for each descriptor. Never past the hard limit, which
  // a process may not raise.
  constexpr long DescriptorsPerHolder = 100;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  const long perHolder = std::min(DescriptorsPerHolder, static_cast<long>(limit.rlim_max) - 16);
  for (long left = descriptors; left > 0 && perHolder > 0; left -= perHolder) {
    int ready[2];
    if (pipe(ready) != 0) break;
    pid_t holder = fork();
    if (holder == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
      int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
      for (long count = 1; null >= 0 && count < std::min(left, perHolder); ++count)
        if (fcntl(null, F_DUPFD_CLOEXEC, 3) < 0) _exit(1);
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte;
    held = holder > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (holder > 0) children.push_back(holder);
    if (!held) {
      std::fprintf(stderr, "machine_load: a holder of descriptors failed\n");
      break;
    }
  }
  complete = complete && held;
  std::puts(complete ? "ready" : "short");
  std::fflush(stdout);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  // Standard input's end, or SIGTERM, whichever comes first.
  pid_t watcher = fork();
  if (watcher == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    kill(parent, SIGTERM);
    _exit(0);
  }
  int received;
  sigwait(&stop, &received);
  if (watcher > 0) children.push_back(watcher);
  for (pid_t child : children) kill(child, SIGKILL);
  while (wait(nullptr) > 0 || errno == EINTR) {
  }
  return complete ? 0 : 1;
}
