#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/wait.h>
#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "OpenFiles.h"

namespace {

#include <sched.h>
#include <sys/mount.h>

// A view of its own, as gvfsd-fuse's is: a file system of its own (a tmpfs,
// so root is needed) mounted on `view`, with one folder per share in it.
struct Folder {
  std::filesystem::path path;
  std::filesystem::path view;
  bool mounted = false;
  Folder() {
    char pattern[] = "/tmp/open-files-test.XXXXXX";
    path = mkdtemp(pattern);
    view = path / "gvfs";
    std::filesystem::create_directories(view);
    mounted = mount("view", view.c_str(), "tmpfs", 0, "size=1m") == 0;
    std::filesystem::create_directories(view / "share" / "sub");
    std::filesystem::create_directories(view / "share2");
    std::ofstream(view / "share" / "sub" / "f.txt") << "x";
    std::ofstream(view / "share2" / "g.txt") << "y";
  }
  ~Folder() {
    if (mounted) umount2(view.c_str(), MNT_DETACH);
    std::filesystem::remove_all(path);
  }
  std::string Share() const { return (view / "share").string(); }
};

// The share's folder in a view of the test's own: the view is the device
// the folder's parent is on.
std::optional<LinuxNet::ViewFolder> ViewOf(const std::string& share) {
  if (share.empty()) return std::nullopt;
  std::filesystem::path path(share);
  struct stat status {};
  if (stat(path.parent_path().c_str(), &status) != 0) return std::nullopt;
  return LinuxNet::ViewFolder{{status.st_dev}, path.filename()};
}

std::optional<LinuxNet::ShareUse> Use(const std::string& share, const LinuxNet::Channels& channels = {}) {
  return LinuxNet::ShareUseIn(ViewOf(share), channels);
}

TEST(ShareUseOf, SeesADescriptorInTheShareOnly) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  EXPECT_EQ(Use(folder.Share()), LinuxNet::ShareUse::Idle);
  // A neighbour whose name starts the same is another share.
  int other = open((folder.view / "share2" / "g.txt").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_EQ(Use(folder.Share()), LinuxNet::ShareUse::Idle);
  int held = open((folder.view / "share" / "sub" / "f.txt").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  EXPECT_EQ(Use(folder.Share()), LinuxNet::ShareUse::InUse);
  close(held);
  close(other);
  EXPECT_EQ(Use(folder.Share()), LinuxNet::ShareUse::Idle);
  EXPECT_EQ(Use(""), LinuxNet::ShareUse::Idle);
}

// Where the share is reached from does not matter, only the device: a link
// to the view's parent, a bind mount of one of its folders.
TEST(ShareUseOf, SeesAWorkingFolderByItsDeviceWhateverPathReachesIt) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  std::filesystem::create_directory_symlink(folder.path, folder.path.string() + "-link");
  std::string linked = folder.path.string() + "-link/gvfs/share";
  std::filesystem::path bound = folder.path / "bound";
  std::filesystem::create_directories(bound);
  ASSERT_EQ(mount((folder.view / "share" / "sub").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
  std::filesystem::path before = std::filesystem::current_path();
  struct Case {
    std::filesystem::path workingFolder;
    std::string share;
    bool inUse;
  } cases[] = {
      {folder.view / "share" / "sub", folder.Share(), true},
      {folder.view / "share" / "sub", linked, true},
      {bound, folder.Share(), true},
      {folder.view / "share2", folder.Share(), false},
      {folder.view, folder.Share(), false},
      {folder.path, folder.Share(), false},
  };
  for (const Case& c : cases) {
    std::filesystem::current_path(c.workingFolder);
    std::optional<LinuxNet::ShareUse> busy = Use(c.share);
    std::filesystem::current_path(before);
    EXPECT_EQ(busy, c.inUse ? LinuxNet::ShareUse::InUse : LinuxNet::ShareUse::Idle)
        << "working folder " << c.workingFolder << ", share " << c.share;
  }
  umount2(bound.c_str(), MNT_DETACH);
  std::filesystem::remove(folder.path.string() + "-link");
}

// A working folder is placed by the mount it is reached through: its root
// in the view, and for a mount of ours where it is mounted. In a mount
// namespace of its own, a process can bind any folder over any other: the
// path it shows then says nothing, and a mount that places nothing by its
// root (that namespace's copy of the view) cannot be placed at all.
TEST(ShareUseOf, PlacesAWorkingFolderByTheMountItIsReachedThrough) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  const std::filesystem::path view = folder.view, elsewhere = folder.path / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  struct Case {
    bool ownNamespace;  // the bind made here, or in the child's namespace
    std::filesystem::path source, target, workingFolder;
    bool inUse;
  } cases[] = {
      {true, view, elsewhere, elsewhere / "share" / "sub", true},
      {true, view, elsewhere, elsewhere / "share2", false},
      {true, view, elsewhere, elsewhere, false},
      {true, view / "share2", elsewhere, elsewhere, false},
      {false, view / "share", view / "share2", view / "share2", true},
      {false, view / "share" / "sub", view / "share2", view / "share2", true},
      {false, view / "share", view, view, true},
      {false, view / "share2", view, view, false},
      {false, view / "share2", elsewhere, elsewhere, false},
      {false, {}, {}, view / "share2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.ownNamespace ? "here: " : "in a namespace of its own: ") + c.source.string() + " bound on " +
                 c.target.string() + ", working folder " + c.workingFolder.string());
    if (c.ownNamespace) {
      ASSERT_EQ(mount(c.source.c_str(), c.target.c_str(), nullptr, MS_BIND, nullptr), 0);
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
      if (!c.ownNamespace && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)))
        _exit(1);
      if (!c.ownNamespace && !c.source.empty() &&
          mount(c.source.c_str(), c.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        _exit(2);
      if (chdir(c.workingFolder.c_str()) != 0) _exit(3);
      (void)!write(ready[1], "r", 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the child could not set up its working folder";
    close(ready[0]);
    EXPECT_EQ(Use(folder.Share()), c.inUse ? LinuxNet::ShareUse::InUse : LinuxNet::ShareUse::Idle);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (c.ownNamespace) umount2(c.target.c_str(), MNT_DETACH);
  }
}

// A folder gvfsd names is placed only by a server of its view: with none
// found, mounted there or not, nothing says the share is idle. No folder
// is no view.
TEST(ShareUseOf, AViewNoServerServesCannotBeShownIdle) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  std::filesystem::create_directories(folder.path / "unmounted" / "share");
  EXPECT_EQ(LinuxNet::ShareUseOf(folder.Share(), {}), std::nullopt);
  EXPECT_EQ(LinuxNet::ShareUseOf((folder.path / "unmounted" / "share").string(), {}), std::nullopt);
  EXPECT_EQ(LinuxNet::ShareUseOf((folder.path / "missing" / "share").string(), {}), std::nullopt);
  EXPECT_EQ(LinuxNet::ShareUseOf("", {}), LinuxNet::ShareUse::Idle);
}

TEST(ShareUseOf, SeesARootFolderInTheShare) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  // A child that chroots into the folder and waits.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    if (chroot((folder.view / "share" / "sub").c_str()) != 0) _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "chroot needs root";
  EXPECT_EQ(Use(folder.Share()), LinuxNet::ShareUse::InUse);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

std::uint64_t InodeOf(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? status.st_ino : 0;
}

// A channel's other end held by a program is a file open through GIO: in
// use at once, with or without a FUSE view. Held by a FUSE server (a
// process with /dev/fuse open), or by no process the walk sees, it may be
// a file closing: unsettled, for the caller to look again.
TEST(ShareUseOf, TellsWhoHoldsTheOtherEndOfAChannel) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  int backend[2], gone[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, backend), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, gone), 0);
  const LinuxNet::Channels held{InodeOf(backend[1])};
  LinuxNet::Channels unheld{InodeOf(gone[1])};
  close(gone[1]);
  for (const std::string& share : {folder.Share(), std::string()}) {
    SCOPED_TRACE(share.empty() ? "no FUSE view" : "a FUSE view");
    EXPECT_EQ(Use(share, held), LinuxNet::ShareUse::InUse);
    EXPECT_EQ(Use(share, unheld), LinuxNet::ShareUse::Unsettled);
    EXPECT_EQ(Use(share), LinuxNet::ShareUse::Idle);
    int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fuse, 0) << "no /dev/fuse";
    EXPECT_EQ(Use(share, held), LinuxNet::ShareUse::Unsettled);
    close(fuse);
  }
  for (int fd : {backend[0], backend[1], gone[0]}) close(fd);
}

// A program run from the share counts by the program's own link, though
// it holds no descriptor there; one run from another share does not.
TEST(ShareUseOf, SeesAProgramRunningFromTheShare) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  for (auto [where, inUse] : {std::pair{folder.view / "share" / "sub", true}, {folder.view / "share2", false}}) {
    std::filesystem::path program = where / "sleeper";
    std::filesystem::copy_file("/bin/sleep", program);
    pid_t child = fork();
    if (child == 0) {
      execl(program.c_str(), "sleeper", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string exe = "/proc/" + std::to_string(child) + "/exe";
    for (int tries = 0; tries < 500; ++tries) {
      std::error_code error;
      if (std::filesystem::read_symlink(exe, error) == program) break;
      usleep(10000);
    }
    EXPECT_EQ(Use(folder.Share()), inUse ? LinuxNet::ShareUse::InUse : LinuxNet::ShareUse::Idle) << program;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

// Channels are socketpair ends, unnamed at both ends; a connection to a
// named socket (the bus) and the named end of an accepted one are not.
TEST(OpenChannels, CountsSocketpairEndsOnly) {
  std::optional<LinuxNet::Channels> before = LinuxNet::OpenChannels(getpid());
  ASSERT_TRUE(before);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::optional<LinuxNet::Channels> both = LinuxNet::OpenChannels(getpid());
  ASSERT_TRUE(both);
  EXPECT_EQ(both->size(), before->size() + 2);
  // Each channel is known by the socket at its other end.
  EXPECT_TRUE(std::binary_search(both->begin(), both->end(), InodeOf(pair[0])));
  EXPECT_TRUE(std::binary_search(both->begin(), both->end(), InodeOf(pair[1])));

  Folder folder;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (folder.path / "socket").c_str(), sizeof address.sun_path - 1);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  int client = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(LinuxNet::OpenChannels(getpid())->size(), before->size() + 2);

  // The other end in another process: the channel is known by it.
  const std::uint64_t first = InodeOf(pair[0]), second = InodeOf(pair[1]);
  pid_t child = fork();
  if (child == 0) {
    close(pair[1]);
    pause();
    _exit(0);
  }
  close(pair[0]);
  std::optional<LinuxNet::Channels> childs;
  for (int tries = 0; tries < 500; ++tries) {
    childs = LinuxNet::OpenChannels(child);
    if (childs && !std::binary_search(childs->begin(), childs->end(), first)) break;
    usleep(10000);
  }
  ASSERT_TRUE(childs);
  EXPECT_EQ(*childs, LinuxNet::Channels{second});
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(pair[1]);
  EXPECT_EQ(LinuxNet::OpenChannels(getpid()), *before);
  close(client);
  close(accepted);
  close(listener);
  EXPECT_EQ(LinuxNet::OpenChannels(-1), std::nullopt);
}

}  // namespace

namespace {

// A process in another network namespace: its sockets are not in the table
// this one reads, so its channels cannot be counted at all.
TEST(OpenChannels, CannotCountAProcessOfAnotherNetworkNamespace) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    int pair[2];
    if (unshare(CLONE_NEWNET) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "a network namespace needs root";
  EXPECT_EQ(LinuxNet::OpenChannels(child), std::nullopt);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
