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

struct Folder {
  std::filesystem::path path;
  Folder() {
    char pattern[] = "/tmp/open-files-test.XXXXXX";
    path = mkdtemp(pattern);
    std::filesystem::create_directories(path / "share" / "sub");
    std::filesystem::create_directories(path / "share2");
    std::ofstream(path / "share" / "sub" / "f.txt") << "x";
    std::ofstream(path / "share2" / "g.txt") << "y";
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

TEST(HasOpenFiles, SeesADescriptorBelowTheFolderOnly) {
  Folder folder;
  std::string share = (folder.path / "share").string();
  EXPECT_FALSE(LinuxNet::HasOpenFiles(share));
  // A neighbour whose name starts the same is not below it.
  int other = open((folder.path / "share2" / "g.txt").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(LinuxNet::HasOpenFiles(share));
  int held = open((folder.path / "share" / "sub" / "f.txt").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  EXPECT_TRUE(LinuxNet::HasOpenFiles(share));
  close(held);
  close(other);
  EXPECT_FALSE(LinuxNet::HasOpenFiles(share));
  EXPECT_FALSE(LinuxNet::HasOpenFiles(""));
}

TEST(HasOpenFiles, SeesAWorkingFolderBelowIt) {
  Folder folder;
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path / "share" / "sub");
  bool busy = LinuxNet::HasOpenFiles((folder.path / "share").string());
  std::filesystem::current_path(before);
  EXPECT_TRUE(busy);
}

TEST(HasOpenFiles, SeesARootFolderBelowIt) {
  Folder folder;
  // A child that chroots into the folder and waits.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    if (chroot((folder.path / "share" / "sub").c_str()) != 0) _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "chroot needs root";
  EXPECT_TRUE(LinuxNet::HasOpenFiles((folder.path / "share").string()));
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
