#include "PidNamespace.h"

#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Owned.h"

namespace LinuxNet {
namespace {

// /proc gives our pid in each namespace from its own down to ours: one
// number only when it is our namespace's /proc.
bool ProcIsOurs() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("NSpid:")) continue;
    std::istringstream numbers(line.substr(6));
    int pid = 0, count = 0;
    while (numbers >> pid) ++count;
    return count == 1;
  }
  return false;
}

bool SameObject(const std::string& one, const std::string& other) {
  struct stat first {
  }, second{};
  return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The inode of the socket at the other end of ours, from the kernel's
// table of unix sockets.
std::optional<std::uint32_t> PeerInode(int socket) {
  struct stat own {};
  if (fstat(socket, &own) != 0) return std::nullopt;
  UniqueFd netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!netlink) return std::nullopt;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_UNIX;
  message.request.udiag_ino = static_cast<std::uint32_t>(own.st_ino);
  message.request.udiag_show = UDIAG_SHOW_PEER;
  message.request.udiag_cookie[0] = message.request.udiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(netlink.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;
  alignas(nlmsghdr) char buffer[8192];
  ssize_t size;
  do size = recv(netlink.get(), buffer, sizeof buffer, 0);
  while (size < 0 && errno == EINTR);
  if (size <= 0) return std::nullopt;
  auto length = static_cast<unsigned>(size);
  auto* header = reinterpret_cast<nlmsghdr*>(buffer);
  if (!NLMSG_OK(header, length) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;
  auto* entry = static_cast<unix_diag_msg*>(NLMSG_DATA(header));
  auto attributesLength = static_cast<unsigned>(header->nlmsg_len - NLMSG_LENGTH(sizeof *entry));
  for (auto* attribute = reinterpret_cast<rtattr*>(entry + 1); RTA_OK(attribute, attributesLength);
       attribute = RTA_NEXT(attribute, attributesLength))
    if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t))
      return *static_cast<std::uint32_t*>(RTA_DATA(attribute));
  return std::nullopt;
}

// Whether a process has the socket of that inode among its descriptors.
bool Holds(int pid, std::uint32_t inode) {
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  Owned<DIR, closedir> descriptors(opendir(folder.c_str()));
  if (!descriptors) return false;
  while (dirent* descriptor = readdir(descriptors.get())) {
    struct stat status {};
    if (fstatat(dirfd(descriptors.get()), descriptor->d_name, &status, 0) == 0 && S_ISSOCK(status.st_mode) &&
        status.st_ino == inode)
      return true;
  }
  return false;
}

}  // namespace

bool BusNumbersAsWeDo(int socket, int busPid) {
  if (busPid <= 0 || !ProcIsOurs()) return false;
  std::string process = "/proc/" + std::to_string(busPid);
  if (!SameObject("/proc/self/ns/pid", process + "/ns/pid")) return false;
  std::optional<std::uint32_t> peer = PeerInode(socket);
  return peer && *peer != 0 && Holds(busPid, *peer);
}

}  // namespace LinuxNet
