#include "PidNamespace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "BackendChannels.h"
#include "KernelStatus.h"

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

// The inode of the socket at the other end of ours, from the kernel's
// table of unix sockets.
std::optional<std::uint32_t> PeerInode(int socket) {
  struct stat own {};
  if (fstat(socket, &own) != 0) return std::nullopt;
  return UnixPeerOf(own.st_ino);
}

// Whether a process has the socket of that inode among its descriptors.
bool Holds(int pid, std::uint32_t inode) {
  std::optional<std::vector<std::uint64_t>> sockets = SocketsOf(pid);
  return sockets && std::find(sockets->begin(), sockets->end(), inode) != sockets->end();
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
