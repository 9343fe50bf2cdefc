// Whether a share's folder in the FUSE view answers yet. gvfsd-fuse learns
// of a new mount a moment after GVfs reports it made: until then opening
// anything in the folder fails, with ENOENT and then EIO (measured 0.3-1.8
// s), so a script that copies from it right after "Connesso a" would fail.
//
// A request gvfsd-fuse has taken cannot be interrupted, not even by
// SIGKILL: a thread blocked in one holds its whole process until gvfsd-fuse
// answers or ends. So the folder is looked at by condivo-folder-probe, a
// program of its own that the run leaves behind: the run only reads the
// one byte it writes once the folder answers, and never waits for it.
#pragma once

#include <sys/types.h>

#include <string>

#include "UniqueFd.h"

namespace LinuxNet {

// What the probe writes on its standard output when the folder answers.
inline constexpr char FolderAnswered = 'a';

class FolderProbe {
 public:
  // Starts the probe; a probe that cannot be started (not installed, no
  // process left to us) is the run's failure, std::system_error.
  explicit FolderProbe(const std::string& folder);
  // Lets go of it: a probe still looking stops at its next look.
  ~FolderProbe();
  FolderProbe(const FolderProbe&) = delete;
  FolderProbe& operator=(const FolderProbe&) = delete;

  // Whether the folder has answered; never waits. A probe that could not
  // make its looking process is the run's failure, std::system_error.
  bool Answered();

 private:
  int Reap();

  Platform::UniqueFd report_;
  pid_t started_ = -1;  // the probe's first process, until reaped
  bool answered_ = false;
};

}  // namespace LinuxNet
