// Whether a share's folder in the FUSE view answers yet. gvfsd-fuse learns
// of a new mount a moment after GVfs reports it made: until then opening
// anything in the folder fails, with ENOENT and then EIO (measured 0.3-1.8
// s), so a script that copies from it right after "Connesso a" would fail.
// The folder and a name in it are looked up on a thread of their own,
// again and again until they answer: a gvfsd-fuse that never answers then
// holds only that thread, which is left to the end of the process.
#pragma once

#include <memory>
#include <string>

namespace LinuxNet {

class FolderProbe {
 public:
  explicit FolderProbe(std::string folder);
  ~FolderProbe();
  FolderProbe(const FolderProbe&) = delete;
  FolderProbe& operator=(const FolderProbe&) = delete;

  bool Answered() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace LinuxNet
