#include "PidNamespace.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "BackendChannels.h"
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
  return UnixPeerOf(own.st_ino);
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
