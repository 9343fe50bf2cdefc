#include "FolderProbe.h"

#include <dirent.h>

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

// Listed to its end without an error.
bool Lists(const std::string& folder) {
  Owned<DIR, closedir> listing(opendir(folder.c_str()));
  if (!listing) return false;
  errno = 0;
  while (readdir(listing.get())) {
  }
  return errno == 0;
}

}  // namespace

FolderProbe::FolderProbe(std::string folder) : state_(std::make_shared<State>()) {
  state_->folder = std::move(folder);
  std::thread([state = state_] {
    while (!state->stop && !Lists(state->folder)) std::this_thread::sleep_for(Bounds::FolderAnswersPoll);
    state->answered = !state->stop;
  }).detach();
}

FolderProbe::~FolderProbe() { state_->stop = true; }

bool FolderProbe::Answered() const { return state_->answered; }

}  // namespace LinuxNet
