#include "OpenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Owned.h"

namespace LinuxNet {
namespace {

using Directory = Owned<DIR, closedir>;

bool IsBelow(std::string_view path, std::string_view directory) {
  return path == directory ||
         (path.starts_with(directory) && path.size() > directory.size() && path[directory.size()] == '/');
}

// A link's target; a target too long to read whole is read again with a
// buffer twice the size. Empty when it cannot be read.
std::string LinkTarget(const std::string& link) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    ssize_t size = readlink(link.c_str(), target.data(), target.size());
    if (size <= 0) return {};
    if (static_cast<std::size_t>(size) < target.size()) return target.substr(0, static_cast<std::size_t>(size));
    target.resize(target.size() * 2);
  }
}

// The device a path is on, from what the kernel holds: never a request to
// the file system behind it, so a stalled gvfsd-fuse cannot hold the look.
std::optional<dev_t> DeviceOf(const std::string& path) {
  struct statx status {};
  if (statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE, &status) != 0) return std::nullopt;
  return makedev(status.stx_dev_major, status.stx_dev_minor);
}

// A path with its folders' links resolved and its last part as it is, so
// that nothing in a FUSE view below it is asked.
std::optional<std::string> ResolvedParent(const std::string& path) {
  std::filesystem::path whole(path);
  char* parent = realpath(whole.parent_path().c_str(), nullptr);
  if (!parent) return std::nullopt;
  std::string resolved = std::string(parent) + "/" + whole.filename().string();
  std::free(parent);
  return resolved;
}

// A share's folder in the FUSE view, known by the view's device and by the
// real paths of the view and the folder.
struct FuseFolder {
  dev_t device;
  std::string view;
  std::string folder;
};

// Whether an object on the view's device is in the share. One below
// another entry of the view is another mount's, and the view's own folder
// holds no share; anything else (a bind mount, another mount namespace's
// path, a link that cannot be read) cannot be told apart, so it counts.
bool CountsAgainst(const std::string& link, const FuseFolder& fuse) {
  std::string target = LinkTarget(link);
  if (target.empty() || IsBelow(target, fuse.folder)) return true;
  return !IsBelow(target, fuse.view);
}

bool OnDevice(const std::string& link, dev_t device) { return DeviceOf(link) == device; }

bool Uses(const std::string& link, const FuseFolder& fuse) {
  return OnDevice(link, fuse.device) && CountsAgainst(link, fuse);
}

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

struct UnixSocket {
  bool named = false;
  std::uint32_t peer = 0;  // 0: not connected
};

// Every unix socket of this network namespace, by inode, with whether it
// has a name and which socket it is connected to (what `ss -x` reads).
std::optional<std::unordered_map<std::uint32_t, UnixSocket>> UnixSockets() {
  UniqueFd netlink(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!netlink) return std::nullopt;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = AF_UNIX;
  message.request.udiag_states = ~0u;
  message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(netlink.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;
  std::unordered_map<std::uint32_t, UnixSocket> sockets;
  std::vector<char> buffer(32768);
  for (;;) {
    ssize_t size = recv(netlink.get(), buffer.data(), buffer.size(), 0);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) return std::nullopt;
    auto length = static_cast<unsigned>(size);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
      if (header->nlmsg_type == NLMSG_DONE) return sockets;
      if (header->nlmsg_type == NLMSG_ERROR) return std::nullopt;
      auto* entry = static_cast<unix_diag_msg*>(NLMSG_DATA(header));
      UnixSocket& socket = sockets[entry->udiag_ino];
      auto attributesLength = static_cast<unsigned>(header->nlmsg_len - NLMSG_LENGTH(sizeof *entry));
      for (auto* attribute = reinterpret_cast<rtattr*>(entry + 1); RTA_OK(attribute, attributesLength);
           attribute = RTA_NEXT(attribute, attributesLength)) {
        if (attribute->rta_type == UNIX_DIAG_NAME) socket.named = RTA_PAYLOAD(attribute) > 0;
        if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t))
          socket.peer = *static_cast<std::uint32_t*>(RTA_DATA(attribute));
      }
    }
  }
}

// The inodes of a process's sockets; nullopt when its descriptors cannot
// be read.
std::optional<std::vector<std::uint32_t>> SocketsOf(int pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  Directory descriptors(opendir(folder.c_str()));
  if (!descriptors) return std::nullopt;
  std::vector<std::uint32_t> inodes;
  while (dirent* descriptor = readdir(descriptors.get())) {
    if (!IsNumber(descriptor->d_name)) continue;
    std::string target = LinkTarget(folder + "/" + descriptor->d_name);
    if (target.starts_with("socket:["))
      inodes.push_back(static_cast<std::uint32_t>(std::strtoul(target.c_str() + 8, nullptr, 10)));
  }
  return inodes;
}

bool SameNetwork(int pid) {
  struct stat ours {
  }, theirs{};
  std::string namespaceLink = "/proc/" + std::to_string(pid) + "/ns/net";
  return stat("/proc/self/ns/net", &ours) == 0 && stat(namespaceLink.c_str(), &theirs) == 0 &&
         ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino;
}

}  // namespace

std::optional<int> OpenChannels(int pid) {
  // The table holds only this network namespace's sockets: from another
  // one, the process's channels would all be missing from it.
  if (!SameNetwork(pid)) return std::nullopt;
  std::optional<std::vector<std::uint32_t>> inodes = SocketsOf(pid);
  if (!inodes) return std::nullopt;
  if (inodes->empty()) return 0;
  std::optional<std::unordered_map<std::uint32_t, UnixSocket>> sockets = UnixSockets();
  if (!sockets) return std::nullopt;
  int channels = 0;
  for (std::uint32_t inode : *inodes) {
    auto own = sockets->find(inode);
    if (own == sockets->end() || own->second.named || own->second.peer == 0) continue;
    auto peer = sockets->find(own->second.peer);
    // A peer this namespace does not show cannot be told from a file's: it
    // counts as one.
    if (peer == sockets->end() || !peer->second.named) ++channels;
  }
  return channels;
}

std::optional<bool> HasOpenFiles(const std::string& folder) {
  if (folder.empty()) return false;
  std::string view = std::filesystem::path(folder).parent_path();
  std::optional<std::string> realView = ResolvedParent(view);
  std::optional<dev_t> device = DeviceOf(view);
  std::optional<dev_t> outside = DeviceOf(std::filesystem::path(view).parent_path());
  if (!realView || !device || !outside) return std::nullopt;
  // No view mounted there: nothing can be in the folder.
  if (*device == *outside) return false;
  const FuseFolder fuse{*device, *realView, *realView + "/" + std::filesystem::path(folder).filename().string()};
  Directory processes(opendir("/proc"));
  if (!processes) return std::nullopt;
  while (dirent* process = readdir(processes.get())) {
    if (!IsNumber(process->d_name)) continue;
    std::string base = std::string("/proc/") + process->d_name;
    if (Uses(base + "/cwd", fuse) || Uses(base + "/root", fuse)) return true;
    Directory descriptors(opendir((base + "/fd").c_str()));
    if (!descriptors) continue;
    while (dirent* descriptor = readdir(descriptors.get()))
      if (IsNumber(descriptor->d_name) && Uses(base + "/fd/" + descriptor->d_name, fuse)) return true;
  }
  return false;
}

}  // namespace LinuxNet
