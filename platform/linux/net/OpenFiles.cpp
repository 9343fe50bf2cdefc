#include "OpenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "KernelStatus.h"
#include "NetOutcomes.h"
#include "Owned.h"
#include "ProcessWalk.h"
#include "ViewPlaces.h"
#include "ViewServers.h"

namespace LinuxNet {
namespace {

// A link's target, `name` in `directory`; a target too long to read whole
// is read again with a buffer twice the size. Empty when it cannot be read.
std::string LinkTarget(int directory, const char* name) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    ssize_t size = readlinkat(directory, name, target.data(), target.size());
    if (size <= 0) return {};
    if (static_cast<std::size_t>(size) < target.size()) return target.substr(0, static_cast<std::size_t>(size));
    target.resize(target.size() * 2);
  }
}

// A share's folder in the FUSE view, with our own mount table to place
// objects by.
struct FuseFolder {
  ViewFolder folder;
  MountTable ours;
};

// The mount table of the process being looked at, read the first time an
// object of its is reached through a mount of another namespace.
class TheirMounts {
 public:
  TheirMounts(int proc, const std::string& pid) : proc_(proc), name_(pid + "mountinfo") {}
  std::optional<MountTable> operator()() {
    if (!read_) table_ = MountTableOf(proc_, name_.c_str());
    read_ = true;
    return table_;
  }

 private:
  int proc_;
  std::string name_;
  bool read_ = false;
  std::optional<MountTable> table_;
};

// Whether `name` in `directory`, of the given status, is in the share's
// folder. An object on the view's device counts unless the kernel's record
// of its mount places it in another entry of the view (another share's
// folder, or the view's own folder, which holds no share): what cannot be
// placed counts.
bool InFolder(int directory, const char* name, const struct statx& status, const std::optional<FuseFolder>& fuse,
              TheirMounts& theirs) {
  if (!fuse) return false;
  const std::vector<dev_t>& devices = fuse->folder.devices;
  if (std::find(devices.begin(), devices.end(), makedev(status.stx_dev_major, status.stx_dev_minor)) == devices.end())
    return false;
  if (!(status.stx_mask & STATX_MNT_ID)) return true;
  std::optional<std::string> entry =
      ViewEntryOf(status.stx_mnt_id, LinkTarget(directory, name), fuse->ours, std::ref(theirs));
  return !entry || *entry == fuse->folder.name;
}

// Whether one process uses the share: its working folder, root or program
// in the folder, a descriptor there, or the other end of a channel held by
// a process that is not a FUSE server.
bool ProcessUses(int proc, const char* pid, const std::optional<FuseFolder>& fuse, const Channels& channels) {
  // Names below /proc's descriptor and the descriptor folder's own: every
  // look is one system call, and the walk's cost is theirs.
  const std::string process = std::string(pid) + "/";
  TheirMounts theirs(proc, process);
  struct statx status {};
  for (const char* link : {"cwd", "root", "exe"}) {
    std::string name = process + link;
    if (StatusOf(proc, name.c_str(), status) && InFolder(proc, name.c_str(), status, fuse, theirs)) return true;
  }
  UniqueFd folder(openat(proc, (process + "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    ThrowIfShortage(errno);
    return false;
  }
  bool holdsChannel = false, servesFuse = false;
  alignas(dirent64) char entries[32768];
  for (ssize_t size; (size = getdents64(folder.get(), entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const char* descriptor = entry->d_name;
      if (!IsNumber(descriptor) || !StatusOf(folder.get(), descriptor, status)) continue;
      if (InFolder(folder.get(), descriptor, status, fuse, theirs)) return true;
      if (S_ISSOCK(status.stx_mode))
        holdsChannel = holdsChannel || std::binary_search(channels.begin(), channels.end(), status.stx_ino);
      else if (S_ISCHR(status.stx_mode))
        servesFuse = servesFuse || makedev(status.stx_rdev_major, status.stx_rdev_minor) == FuseDevice;
    }
  }
  return holdsChannel && !servesFuse;
}

}  // namespace

std::optional<ShareUse> ShareUseIn(const std::optional<ViewFolder>& view, const Channels& channels) {
  std::optional<FuseFolder> fuse;
  if (view) {
    std::optional<MountTable> ours = MountTableOf(AT_FDCWD, "/proc/self/mountinfo");
    if (!ours) return std::nullopt;
    fuse = FuseFolder{*view, std::move(*ours)};
  }
  if (!fuse && channels.empty()) return ShareUse::Idle;
  std::optional<bool> used =
      AnyProcess([&](int proc, const char* pid) { return ProcessUses(proc, pid, fuse, channels); });
  if (!used) return std::nullopt;
  if (*used) return ShareUse::InUse;
  return channels.empty() ? ShareUse::Idle : ShareUse::Unsettled;
}

std::optional<ShareUse> ShareUseOf(const std::string& folder, const Channels& channels) {
  if (folder.empty()) return ShareUseIn(std::nullopt, channels);
  std::filesystem::path path(folder);
  std::optional<std::vector<dev_t>> devices = ViewConnections(path.parent_path());
  if (!devices) return std::nullopt;
  return ShareUseIn(ViewFolder{std::move(*devices), path.filename()}, channels);
}

}  // namespace LinuxNet
