// A FUSE server that stands where a session's view (gvfsd-fuse) should be,
// for the tests of -c's wait for a new share's folder:
//
//   stand_in_view MOUNTPOINT LOG silent     answers for the root, and takes
//                                           every other request and never
//                                           answers it
//   stand_in_view MOUNTPOINT LOG after MS   answers every request MS ms after
//                                           it came: every name in the root
//                                           is a folder, every name in one
//                                           of them missing (ENOENT)
//
// Each lookup is a line of LOG: "lookup PARENT NAME PID MS", PARENT 1 for
// the root and 2 for a folder in it, PID the process that asked, MS its
// CLOCK_MONOTONIC time in milliseconds. It ends at SIGTERM, and takes its
// mount down; requests it never answered then end with an error.
#define FUSE_USE_VERSION 34
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr fuse_ino_t Root = FUSE_ROOT_ID;
constexpr fuse_ino_t Folder = 2;

struct Settings {
  int log = -1;
  bool silent = false;
  std::chrono::milliseconds after{0};
};
Settings settings;

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

struct stat Attributes(fuse_ino_t inode) {
  struct stat attributes {};
  attributes.st_ino = inode;
  attributes.st_mode = S_IFDIR | 0755;
  attributes.st_nlink = 2;
  attributes.st_uid = getuid();
  attributes.st_gid = getgid();
  return attributes;
}

// After the delay, on a thread of its own: the loop goes on taking
// requests meanwhile, as gvfsd-fuse's does.
template <typename Reply>
void Later(Reply reply) {
  if (settings.after.count() == 0) return reply();
  std::thread([reply] {
    std::this_thread::sleep_for(settings.after);
    reply();
  }).detach();
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  std::string line = "lookup " + std::to_string(parent) + " " + name + " " +
                     std::to_string(fuse_req_ctx(request)->pid) + " " + std::to_string(MonotonicMs()) + "\n";
  (void)!write(settings.log, line.data(), line.size());
  if (settings.silent) return;  // taken, never answered
  Later([request, parent] {
    if (parent != Root) {
      fuse_reply_err(request, ENOENT);
      return;
    }
    fuse_entry_param entry{};
    entry.ino = Folder;
    entry.attr = Attributes(Folder);
    fuse_reply_entry(request, &entry);
  });
}

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
  if (inode != Root && settings.silent) return;
  auto reply = [request, inode] {
    struct stat attributes = Attributes(inode);
    fuse_reply_attr(request, &attributes, 0);
  };
  if (inode == Root) return reply();
  Later(reply);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[3], "silent") != 0 && (std::strcmp(argv[3], "after") != 0 || argc < 5))) {
    std::fprintf(stderr, "usage: stand_in_view MOUNTPOINT LOG silent | after MS\n");
    return 2;
  }
  settings.log = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (settings.log < 0) {
    std::perror(argv[2]);
    return 1;
  }
  settings.silent = std::strcmp(argv[3], "silent") == 0;
  if (!settings.silent) settings.after = std::chrono::milliseconds(std::atoi(argv[4]));

  fuse_lowlevel_ops operations{};
  operations.lookup = Lookup;
  operations.getattr = GetAttributes;
  char name[] = "stand_in_view";
  char* fuseArguments[] = {name, nullptr};
  fuse_args arguments = FUSE_ARGS_INIT(1, fuseArguments);
  fuse_session* session = fuse_session_new(&arguments, &operations, sizeof operations, nullptr);
  if (!session || fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[1]) != 0) {
    std::fprintf(stderr, "stand_in_view: cannot mount %s\n", argv[1]);
    return 1;
  }
  fuse_session_loop(session);
  fuse_session_unmount(session);
  // Threads may still hold requests: the process ends without tearing the
  // session down under them.
  _exit(0);
}
