// Looking at what /proc shows of processes and their objects, without a
// request to the file system behind them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

namespace LinuxNet {

// /dev/fuse, the FUSE servers' device: its number is fixed in the kernel.
inline const dev_t FuseDevice = makedev(10, 229);

// A name of /proc, or of a descriptor folder there, that is a number.
inline bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// What the kernel holds of the object a name (a link of /proc followed)
// is, and the mount it is reached through: never a request to the file
// system behind it, so a stalled gvfsd-fuse cannot hold the look.
inline bool StatusOf(int directory, const char* name, struct statx& status) {
  return statx(directory, name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID, &status) == 0;
}

// Whether two names of /proc (a namespace's link, most often) are one
// object of the kernel's: the same device and inode.
inline bool SameObject(const std::string& one, const std::string& other) {
  struct stat first {
  }, second{};
  return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace LinuxNet
