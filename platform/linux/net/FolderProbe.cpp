#include "FolderProbe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "Bounds.h"
#include "Owned.h"

namespace LinuxNet {

struct FolderProbe::State {
  std::string folder;
  std::atomic<bool> answered{false};
  std::atomic<bool> stop{false};
};

namespace {

// Whether a name in the folder is answered for: gvfsd-fuse gives EIO for
// every name of a mount it does not know to answer yet, and once it does,
// the server's answer. One name costs the same whatever the folder holds;
// listing it does not (gvfsd-fuse reads the whole folder at the first
// entry asked for), nor does a missing name Samba has to look for without
// regard to case (a scan of the folder). So the name is one no SMB server
// takes ('|'), refused at once: EINVAL, or ENOENT.
//
// ENOENT is also gvfsd-fuse's answer for every name below a mount it has
// no record of yet, which a lookup reaches while the kernel still holds
// the folder from a look of the last second (entry_timeout), as when a
// share is taken down and made again at once. So the folder's own
// attributes come first, asked of gvfsd-fuse, not of the kernel's cache:
// a folder it knows and can answer for is a directory. The folder is only
// found, never opened.
bool Answers(const std::string& folder) {
  UniqueFd directory(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return false;
  struct statx answered {};
  if (statx(directory.get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_TYPE, &answered) != 0) return false;
  if (!S_ISDIR(answered.stx_mode)) return false;
  struct stat status {};
  if (fstatat(directory.get(), "condivo|probe", &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
  return errno == EINVAL || errno == ENOENT;
}

}  // namespace

FolderProbe::FolderProbe(std::string folder) : state_(std::make_shared<State>()) {
  state_->folder = std::move(folder);
  std::thread([state = state_] {
    while (!state->stop && !Answers(state->folder)) std::this_thread::sleep_for(Bounds::FolderAnswersPoll);
    state->answered = !state->stop;
  }).detach();
}

FolderProbe::~FolderProbe() { state_->stop = true; }

bool FolderProbe::Answered() const { return state_->answered; }

}  // namespace LinuxNet
