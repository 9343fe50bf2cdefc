// One smb-share mount as GVfs records it.
#pragma once

#include <optional>
#include <string>

namespace LinuxNet {

struct ShareMount {
  std::string server;
  std::string share;
  std::optional<std::string> user;  // absent: mounted without a user name
  std::optional<std::string> domain;
  std::string localPath;  // gvfsd-fuse's view of it; empty without FUSE
  std::string backend;    // the session bus name of the process that serves it
};

}  // namespace LinuxNet
