#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>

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

TEST(HasOpenFiles, SeesADescriptorInTheShareOnly) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  EXPECT_EQ(LinuxNet::HasOpenFiles(folder.Share()), false);
  // A neighbour whose name starts the same is another share.
  int other = open((folder.view / "share2" / "g.txt").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_EQ(LinuxNet::HasOpenFiles(folder.Share()), false);
  int held = open((folder.view / "share" / "sub" / "f.txt").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  EXPECT_EQ(LinuxNet::HasOpenFiles(folder.Share()), true);
  close(held);
  close(other);
  EXPECT_EQ(LinuxNet::HasOpenFiles(folder.Share()), false);
  EXPECT_EQ(LinuxNet::HasOpenFiles(""), false);
}

// Where the share is reached from does not matter, only the device: a link
// to the view's parent, a bind mount of one of its folders.
TEST(HasOpenFiles, SeesAWorkingFolderByItsDeviceWhateverPathReachesIt) {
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
    std::optional<bool> busy = LinuxNet::HasOpenFiles(c.share);
    std::filesystem::current_path(before);
    EXPECT_EQ(busy, c.inUse) << "working folder " << c.workingFolder << ", share " << c.share;
  }
  umount2(bound.c_str(), MNT_DETACH);
  std::filesystem::remove(folder.path.string() + "-link");
}

TEST(HasOpenFiles, NoViewMountedMeansNothingIsInIt) {
  Folder folder;
  ASSERT_TRUE(folder.mounted) << "mounting a tmpfs needs root";
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path);
  std::filesystem::create_directories(folder.path / "unmounted" / "share");
  EXPECT_EQ(LinuxNet::HasOpenFiles((folder.path / "unmounted" / "share").string()), false);
  std::filesystem::current_path(before);
  EXPECT_EQ(LinuxNet::HasOpenFiles((folder.path / "missing" / "share").string()), std::nullopt);
}

TEST(HasOpenFiles, SeesARootFolderInTheShare) {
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
  EXPECT_EQ(LinuxNet::HasOpenFiles(folder.Share()), true);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

// Channels are socketpair ends, unnamed at both ends; a connection to a
// named socket (the bus) and the named end of an accepted one are not.
TEST(OpenChannels, CountsSocketpairEndsOnly) {
  std::optional<int> before = LinuxNet::OpenChannels(getpid());
  ASSERT_TRUE(before);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(LinuxNet::OpenChannels(getpid()), *before + 2);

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
  EXPECT_EQ(LinuxNet::OpenChannels(getpid()), *before + 2);

  close(pair[0]);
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
