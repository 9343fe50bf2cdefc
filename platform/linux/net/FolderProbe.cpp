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

// Whether a name in the folder can be looked up: gvfsd-fuse answers EIO
// for every name in a mount it does not know yet, and ENOENT for a missing
// one once it does. One name costs the same whatever the folder holds;
// listing it does not (gvfsd-fuse reads the whole folder at the first
// entry asked for). The folder itself is only found, never opened: that
// answers before the mount is known.
bool Answers(const std::string& folder) {
  UniqueFd directory(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return false;
  struct stat status {};
  return fstatat(directory.get(), ".condivo-folder-probe", &status, AT_SYMLINK_NOFOLLOW) == 0 || errno == ENOENT;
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
