#include "SelectionReport.h"

#include <sys/prctl.h>
#include <unistd.h>

#include "WriteAll.h"

namespace Platform {

bool SelectionReport::Send(SelectionStart start, const std::string& reason) {
  if (fd_ < 0) return false;
  // From here the child outlives its parent, which exits once it has read this.
  ::prctl(PR_SET_PDEATHSIG, 0, 0, 0, 0);
  std::string bytes(1, static_cast<char>(start));
  bool heard = ::getppid() == parent_ && WriteAll(fd_, bytes + reason) == 0;
  ::close(fd_);
  fd_ = -1;
  return heard;
}

}  // namespace Platform
