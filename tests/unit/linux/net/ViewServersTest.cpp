#include "ViewServers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ViewPlaces.h"

namespace {

// The kernel's text, plain to hostile: its own device encoding (12 bits of
// major above 20 of minor), and anything else names no connection.
TEST(FuseConnectionOf, ReadsTheKernelsRecordOnly) {
  struct Case {
    const char* fdinfo;
    std::optional<dev_t> connection;
  } cases[] = {
      {"pos:\t0\nflags:\t02100002\nmnt_id:\t23\nino:\t100\nfuse_connection:\t41\n", makedev(0, 41)},
      {"fuse_connection:\t41", makedev(0, 41)},
      {"fuse_connection: 1048618\n", makedev(1, 42)},
      {"pos:\t0\nflags:\t02100002\nmnt_id:\t23\nino:\t100\n", std::nullopt},
      {"", std::nullopt},
      {"fuse_connection:\t\n", std::nullopt},
      {"fuse_connection:\t-1\n", std::nullopt},
      {"fuse_connection:\t41x\n", std::nullopt},
      {"fuse_connection:\t99999999999999999999\n", std::nullopt},
      {"xfuse_connection:\t41\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LinuxNet::FuseConnectionOf(c.fdinfo), c.connection) << c.fdinfo;
}

TEST(ReadMountTable, ReadsTheDeviceAndTheTypeAfterTheOptionalFields) {
  LinuxNet::MountTable table = LinuxNet::ReadMountTable(
      "49 27 0:41 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:7 master:2 - fuse.gvfsd-fuse gvfsd-fuse "
      "rw,user_id=1000\n"
      "50 27 259:3 / /home rw - ext4 /dev/nvme0n1p3 rw\n"
      "51 27 x:y / /odd rw - tmpfs none rw\n"
      "52 27 0:42 / /untyped rw\n");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table.at(49).device, makedev(0, 41));
  EXPECT_EQ(table.at(49).type, "fuse.gvfsd-fuse");
  EXPECT_EQ(table.at(50).device, makedev(259, 3));
  EXPECT_EQ(table.at(50).type, "ext4");
  EXPECT_EQ(table.at(51).device, 0u);
  EXPECT_EQ(table.at(52).type, "");
}

// A FUSE connection of the test's own, mounted at `view` and never
// answered (root: mounting needs it), served by a process that looks like
// gvfsd-fuse or not: a shell run by the name gvfsd-fuse or sh, the view's
// folder among its arguments, the connection's descriptor inherited (it
// is not closed on exec), until
// its standard input closes.
struct FakeServer {
  pid_t pid = -1;
  int input = -1;
  FakeServer(const std::string& program, const std::string& argument) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(pipeEnds[0], 0);
      close(pipeEnds[1]);
      execl(program.c_str(), std::filesystem::path(program).filename().c_str(), "-c", "read line", "sh",
            argument.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[0]);
    input = pipeEnds[1];
    for (int tries = 0; tries < 500; ++tries) {
      std::string cmdline;
      if (std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "r")) {
        char buffer[4096];
        cmdline.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
      }
      if (cmdline.find(argument) != std::string::npos) break;
      usleep(10000);
    }
  }
  ~FakeServer() {
    if (input >= 0) close(input);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;
};

TEST(ViewConnections, TheConnectionOfAServerStartedForThatFolderOnly) {
  char pattern[] = "/tmp/view-servers-test.XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern), view = folder / "gvfs";
  std::filesystem::create_directories(view);
  std::filesystem::create_symlink("/bin/sh", folder / "gvfsd-fuse");
  std::filesystem::create_symlink("/bin/sh", folder / "sh");
  int fuse = open("/dev/fuse", O_RDWR);
  ASSERT_GE(fuse, 0) << "no /dev/fuse";
  std::string options = "fd=" + std::to_string(fuse) + ",rootmode=40000,user_id=0,group_id=0";
  ASSERT_EQ(mount("condivo-test", view.c_str(), "fuse.gvfsd-fuse", MS_NOSUID | MS_NODEV, options.c_str()), 0)
      << "mounting FUSE needs root";
  // Its device, from our own table: a look at the folder would wait on a
  // server that never answers.
  dev_t device = 0;
  std::optional<LinuxNet::MountTable> ours = LinuxNet::MountTableOf(AT_FDCWD, "/proc/self/mountinfo");
  ASSERT_TRUE(ours);
  for (const auto& [id, entry] : *ours)
    if (entry.mountPoint == view.string()) device = entry.device;
  EXPECT_NE(device, 0u);
  EXPECT_EQ(LinuxNet::ViewConnections(view.string()), std::nullopt) << "no server runs yet";
  {
    FakeServer server((folder / "gvfsd-fuse").string(), view.string());
    ASSERT_GT(server.pid, 0);
    EXPECT_EQ(LinuxNet::ViewConnections(view.string()), std::vector<dev_t>{device});
    EXPECT_EQ(LinuxNet::ViewConnections((folder / "other").string()), std::nullopt) << "started for another folder";
    EXPECT_EQ(LinuxNet::ViewConnections(view.string() + "/"), std::nullopt) << "another text of the folder";
  }
  {
    FakeServer other((folder / "sh").string(), view.string());
    ASSERT_GT(other.pid, 0);
    EXPECT_EQ(LinuxNet::ViewConnections(view.string()), std::nullopt) << "a server by another name";
  }
  umount2(view.c_str(), MNT_DETACH);
  close(fuse);
  std::filesystem::remove_all(folder);
}

}  // namespace
