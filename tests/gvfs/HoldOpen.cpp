// Holds a file open until it is ended: hold-open [--undumpable] FILE.
// Undumpable, its /proc/PID/fd can be read by no one but root, as with a
// program that handles secrets. Prints "held" once the file is open and
// read from.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  bool undumpable = argc == 3 && std::strcmp(argv[1], "--undumpable") == 0;
  if (argc != 2 && !undumpable) return 2;
  if (undumpable && prctl(PR_SET_DUMPABLE, 0) != 0) return 3;
  int held = open(argv[argc - 1], O_RDONLY | O_CLOEXEC);
  char first;
  if (held < 0 || read(held, &first, 1) != 1) return 4;
  std::puts("held");
  std::fflush(stdout);
  for (;;) pause();
}
