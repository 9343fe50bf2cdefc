#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
