/*
 * Finds a process's channels by combining two sources. Its descriptors under /proc give the inodes
 * of its sockets. A netlink sock_diag dump (UnixSockets) gives every unix socket in our network
 * namespace, with whether it is named and its peer. OpenChannels keeps the process's unnamed,
 * connected sockets whose peer is unnamed or missing from the table, and returns the peer inodes.
 * UnixPeerOf takes a fresh dump on every call.
 */
#include "BackendChannels.h"

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>

#include "KernelStatus.h"
#include "Owned.h"

namespace LinuxNet {
namespace {

struct UnixSocket {
  bool named = false;
  // This is the peer's inode as the kernel's table gives it, 32 bits wide.
  std::uint32_t peer = 0;  // 0: not connected
};

// Every unix socket of this network namespace, by inode, with whether it
// has a name and which socket it is connected to (what `ss -x` reads).
std::optional<std::unordered_map<std::uint32_t, UnixSocket>> UnixSockets() {
  // SOCK_CLOEXEC keeps this query socket out of any program spawned while it is open.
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
  // All bits are set so that sockets in every state are listed, not just connected ones.
  message.request.udiag_states = ~0u;
  message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(netlink.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;
  std::unordered_map<std::uint32_t, UnixSocket> sockets;
  // A dump arrives over several datagrams, so reading continues until NLMSG_DONE. An error or end
  // of data before that yields nullopt rather than a partial table.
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
      // Every reported socket gets an entry, which stays unnamed and unconnected unless its
      // attributes say otherwise.
      UnixSocket& socket = sockets[entry->udiag_ino];
      // The attributes follow the fixed unix_diag_msg. Their length is the message's length less
      // the header and that struct.
      auto attributesLength = static_cast<unsigned>(header->nlmsg_len - NLMSG_LENGTH(sizeof *entry));
      for (auto* attribute = reinterpret_cast<rtattr*>(entry + 1); RTA_OK(attribute, attributesLength);
           attribute = RTA_NEXT(attribute, attributesLength)) {
        if (attribute->rta_type == UNIX_DIAG_NAME) socket.named = RTA_PAYLOAD(attribute) > 0;
        // A peer attribute too short to hold an inode is ignored, and the socket keeps peer 0.
        if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t))
          socket.peer = *static_cast<std::uint32_t*>(RTA_DATA(attribute));
      }
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint64_t>> SocketsOf(int pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  Owned<DIR, closedir> descriptors(opendir(folder.c_str()));
  if (!descriptors) return std::nullopt;
  std::vector<std::uint64_t> inodes;
  struct statx status {};
  // Only numeric entries are descriptors, which skips "." and "..". A descriptor whose status
  // cannot be read is passed over.
  while (dirent* descriptor = readdir(descriptors.get()))
    if (IsNumber(descriptor->d_name) && StatusOf(dirfd(descriptors.get()), descriptor->d_name, status) &&
        S_ISSOCK(status.stx_mode))
      inodes.push_back(status.stx_ino);
  return inodes;
}

std::optional<std::uint32_t> UnixPeerOf(std::uint64_t inode) {
  std::optional<std::unordered_map<std::uint32_t, UnixSocket>> sockets = UnixSockets();
  if (!sockets) return std::nullopt;
  // The table is keyed by 32-bit inodes, so the statx inode is narrowed to match.
  auto socket = sockets->find(static_cast<std::uint32_t>(inode));
  if (socket == sockets->end()) return std::nullopt;
  return socket->second.peer;
}

std::optional<Channels> OpenChannels(int pid) {
  // The table holds only this network namespace's sockets: from another
  // one, the process's channels would all be missing from it.
  if (!SameObject("/proc/self/ns/net", "/proc/" + std::to_string(pid) + "/ns/net")) return std::nullopt;
  std::optional<std::vector<std::uint64_t>> inodes = SocketsOf(pid);
  if (!inodes) return std::nullopt;
  // A process with no sockets has no channels, so the kernel table is not read at all.
  if (inodes->empty()) return Channels();
  std::optional<std::unordered_map<std::uint32_t, UnixSocket>> sockets = UnixSockets();
  if (!sockets) return std::nullopt;
  Channels channels;
  for (std::uint64_t inode : *inodes) {
    auto own = sockets->find(static_cast<std::uint32_t>(inode));
    // This skips sockets missing from the table, named ones (a listening socket or an accepted
    // connection) and unconnected ones.
    if (own == sockets->end() || own->second.named || own->second.peer == 0) continue;
    auto peer = sockets->find(own->second.peer);
    // A peer this namespace does not show cannot be told from a file's: it
    // counts as one, and no process of ours will be found holding it.
    if (peer == sockets->end() || !peer->second.named) channels.push_back(own->second.peer);
  }
  // Sorting means the same set of channels always gives an equal vector.
  std::sort(channels.begin(), channels.end());
  return channels;
}

}  // namespace LinuxNet
