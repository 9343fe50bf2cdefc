// Where on the FUSE view an object is, by the kernel's record of the mount
// it is reached through: the mount's id (statx) and, as the mount table
// (/proc/PID/mountinfo) gives them, the mount's root within the view's
// file system and where it is mounted. The path a process shows is never
// enough alone: a bind mount, another mount namespace or a folder bound
// over another makes it say what the binder likes.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace LinuxNet {

struct MountEntry {
  std::string root;        // within the mount's file system
  std::string mountPoint;  // as the process whose table it is sees it
  dev_t device = 0;        // the file system's, as statx gives it
  std::string type = {};   // "fuse.gvfsd-fuse" for the view
};
using MountTable = std::unordered_map<std::uint64_t, MountEntry>;

// A mount table's text; a line that cannot be read is left out.
MountTable ReadMountTable(std::string_view text);
// The text of the file `name` in `directory` (a file of /proc); nullopt
// when it cannot be read (the process has gone, or is not ours to read).
// No descriptor or memory left is our own failure (a std::system_error),
// not a process that has nothing to show.
std::optional<std::string> ProcFileText(int directory, const char* name);
// The table `name` in `directory` (PID/mountinfo in /proc's descriptor);
// nullopt when it cannot be read.
std::optional<MountTable> MountTableOf(int directory, const char* name);

// The entry of the view's root that an object is in: a share's folder by
// its name, or "" for the view's own folder; nullopt when it cannot be
// placed. mountId and path are the object's, as statx and readlink give
// them to this process; ours is this process's mount table; theirs gives
// the table of the process that holds the object, for a mount ours lacks.
// A mount of ours places what is below its root by the path below its
// mount point; one of another namespace only by its root.
std::optional<std::string> ViewEntryOf(std::uint64_t mountId, std::string_view path, const MountTable& ours,
                                       const std::function<std::optional<MountTable>()>& theirs);

}  // namespace LinuxNet
