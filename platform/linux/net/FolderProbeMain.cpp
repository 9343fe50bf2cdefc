// condivo-folder-probe FOLDER: looks at a new mount's folder in the FUSE
// view until gvfsd-fuse answers for it, then writes FolderAnswered to its
// standard output, the run's pipe. It forks first and the first process
// ends at once, so that the one that looks is nobody's child to wait for:
// a look gvfsd-fuse takes and never answers holds it, and only it, until
// gvfsd-fuse answers or ends. It stops as soon as the run stops listening.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "Bounds.h"
#include "FolderProbe.h"

namespace {

// Whether a name in the folder is answered for: gvfsd-fuse gives EIO for
// every name of a mount it does not know to answer yet, and once it does,
// the server's answer. One name costs the same whatever the folder holds;
// listing it does not (gvfsd-fuse reads the whole folder at the first
// entry asked for), nor does a missing name Samba has to look for without
// regard to case (a scan of the folder). So the name is one no SMB server
// takes ('|'), refused at once: EINVAL, or ENOENT.
//
// ENOENT is also gvfsd-fuse's answer for every name below a mount it has
// no record of yet, which a lookup reaches while the kernel still holds
// the folder from a look of the last second (entry_timeout), as when a
// share is taken down and made again at once. So the folder's own
// attributes come first, asked of gvfsd-fuse, not of the kernel's cache:
// a folder it knows and can answer for is a directory. The folder is only
// found, never opened.
bool Answers(const char* folder) {
  int directory = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  struct statx answered {};
  bool known = statx(directory, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_TYPE, &answered) == 0 &&
               S_ISDIR(answered.stx_mode);
  struct stat status {};
  bool answers = known && (fstatat(directory, "condivo|probe", &status, AT_SYMLINK_NOFOLLOW) == 0 || errno == EINVAL ||
                           errno == ENOENT);
  close(directory);
  return answers;
}

// The run closed its end: poll reports an error on ours.
bool RunListens() {
  pollfd report{STDOUT_FILENO, 0, 0};
  return poll(&report, 1, static_cast<int>(LinuxNet::Bounds::FolderAnswersPoll.count())) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return EINVAL;
  std::signal(SIGPIPE, SIG_IGN);
  pid_t looking = fork();
  if (looking != 0) return looking < 0 ? errno : 0;
  do {
    if (Answers(argv[1])) {
      (void)!write(STDOUT_FILENO, &LinuxNet::FolderAnswered, 1);
      return 0;
    }
  } while (RunListens());
  return 0;
}
