/*
 * Tests the parser of mount-info text and the lookup that turns a mount id and a file path into
 * the name of a top-level view entry. A second namespace's table is consulted only through a
 * callback.
 */
#include "ViewPlaces.h"

#include <gtest/gtest.h>

namespace {

using LinuxNet::MountTable;

TEST(ReadMountTable, ReadsRootAndMountPointWithTheirEscapes) {
  // Octal escapes in root and mount point are decoded, \040 to a space and \134 to a backslash; a
  // line that does not parse is skipped, leaving two entries keyed by mount id.
  MountTable table = LinuxNet::ReadMountTable(
      "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
      "49 28 0:42 /smb-share:server=h,share=my\\040docs /run/user/1000/my\\134view rw - fuse.gvfsd-fuse x rw\n"
      "not a line\n");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(22).root, "/");
  EXPECT_EQ(table.at(22).mountPoint, "/proc");
  EXPECT_EQ(table.at(49).root, "/smb-share:server=h,share=my docs");
  EXPECT_EQ(table.at(49).mountPoint, "/run/user/1000/my\\view");
}

TEST(ViewEntryOf, PlacesByTheMountsRootAndForOurMountsByThePathBelowIt) {
  const MountTable ours{{10, {"/", "/run/gvfs"}},
                        {11, {"/share2/sub", "/home/u/bound"}},
                        {12, {"/", "/"}},
                        {13, {"/gone//deleted", "/mnt/gone"}}};
  const MountTable theirs{{20, {"/share", "/run/gvfs/share2"}}, {21, {"/", "/run/gvfs"}}};
  // Mount 10 has root '/', so the entry is the first component below /run/gvfs, and the mount
  // point itself gives "". A path matching only textually, lying outside, carrying " (deleted)" or
  // empty gives nothing. Other mounts go by their root, and a mount absent from ours is looked up
  // in theirs.
  struct Case {
    std::uint64_t mount;
    const char* path;
    std::optional<std::string> entry;
  } cases[] = {
      {10, "/run/gvfs/share/sub/f.txt", "share"},
      {10, "/run/gvfs/share2", "share2"},
      {10, "/run/gvfs", ""},
      {10, "/run/gvfsX/share", std::nullopt},
      {10, "/elsewhere/share", std::nullopt},
      {10, "/run/gvfs/share2 (deleted)", std::nullopt},
      {10, "", std::nullopt},
      // By the root, whatever the path says.
      {11, "/run/gvfs/share", "share2"},
      {12, "/share/x", "share"},
      {13, "/mnt/gone", std::nullopt},
      {20, "/run/gvfs/share2", "share"},
      {21, "/run/gvfs/share2", std::nullopt},
      {22, "/run/gvfs/share2", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinuxNet::ViewEntryOf(c.mount, c.path, ours, [&] { return std::optional(theirs); }), c.entry)
        << "mount " << c.mount << ", path " << c.path;
  }
  // Their table unreadable: nothing of another namespace is placed.
  EXPECT_EQ(LinuxNet::ViewEntryOf(20, "/run/gvfs/share2", ours, [] { return std::optional<MountTable>(); }),
            std::nullopt);
}

}  // namespace
