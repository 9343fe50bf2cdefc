#include "ViewServers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "KernelStatus.h"
#include "NetOutcomes.h"
#include "Owned.h"
#include "ProcessWalk.h"
#include "ViewPlaces.h"

namespace LinuxNet {
namespace {

// Whether a process is a gvfsd-fuse started for `view`: its name, then an
// argument after the program that is exactly the view's folder.
bool ServesView(int proc, const char* pid, const std::string& view) {
  std::optional<std::string> name = ProcFileText(proc, (std::string(pid) + "/comm").c_str());
  if (!name || *name != "gvfsd-fuse\n") return false;
  std::optional<std::string> line = ProcFileText(proc, (std::string(pid) + "/cmdline").c_str());
  if (!line) return false;
  std::string_view arguments(*line);
  arguments.remove_prefix(std::min(arguments.size(), arguments.find('\0')));
  while (!arguments.empty()) {
    arguments.remove_prefix(1);
    std::string_view argument = arguments.substr(0, arguments.find('\0'));
    if (argument == view) return true;
    arguments.remove_prefix(argument.size());
  }
  return false;
}

// The connections one server's /dev/fuse descriptors are attached to.
// Where the kernel records none (older kernels), the FUSE mount its own
// table has at the view's folder; in its namespace that is where it
// mounted, whatever has been mounted over it since.
std::vector<dev_t> ConnectionsOf(int proc, const std::string& pid, const std::string& view) {
  std::vector<dev_t> devices;
  bool unrecorded = true;
  UniqueFd folder(openat(proc, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) ThrowIfShortage(errno);
  Owned<DIR, closedir> listing(folder ? fdopendir(folder.get()) : nullptr);
  if (folder && !listing) ThrowIfShortage(errno);
  if (listing) (void)folder.release();
  struct statx status {};
  while (dirent* entry = listing ? readdir(listing.get()) : nullptr) {
    if (!IsNumber(entry->d_name) || !StatusOf(dirfd(listing.get()), entry->d_name, status) ||
        !S_ISCHR(status.stx_mode) || makedev(status.stx_rdev_major, status.stx_rdev_minor) != FuseDevice)
      continue;
    std::optional<std::string> info = ProcFileText(proc, (pid + "/fdinfo/" + entry->d_name).c_str());
    std::optional<dev_t> connection = info ? FuseConnectionOf(*info) : std::nullopt;
    if (connection) devices.push_back(*connection);
    unrecorded = unrecorded && !connection;
  }
  if (!unrecorded) return devices;
  std::optional<MountTable> table = MountTableOf(proc, (pid + "/mountinfo").c_str());
  if (table)
    for (const auto& [id, mount] : *table)
      if (mount.mountPoint == view && mount.type.starts_with("fuse.")) devices.push_back(mount.device);
  return devices;
}

}  // namespace

std::optional<dev_t> FuseConnectionOf(std::string_view fdinfo) {
  constexpr std::string_view key = "fuse_connection:";
  for (std::size_t at = 0; at < fdinfo.size();) {
    std::string_view line = fdinfo.substr(at, fdinfo.find('\n', at) - at);
    at += line.size() + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    // The kernel's own encoding of a device: 12 bits of major, 20 of minor.
    unsigned encoded = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), encoded);
    if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
    return makedev(encoded >> 20, encoded & 0xfffff);
  }
  return std::nullopt;
}

std::optional<std::vector<dev_t>> ViewConnections(const std::string& view) {
  std::mutex lock;
  std::vector<dev_t> devices;
  // Every process is looked at: two sessions may have started a server for
  // the same folder (in two mount namespaces), and each one's view counts.
  std::optional<bool> walked = AnyProcess([&](int proc, const char* pid) {
    if (!ServesView(proc, pid, view)) return false;
    std::vector<dev_t> served = ConnectionsOf(proc, pid, view);
    std::lock_guard<std::mutex> hold(lock);
    devices.insert(devices.end(), served.begin(), served.end());
    return false;
  });
  if (!walked || devices.empty()) return std::nullopt;
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return devices;
}

}  // namespace LinuxNet
