// Small owners for what the layer takes from the system and from C
// libraries: each is given back exactly once, by its owner.
#pragma once

#include <unistd.h>

#include <memory>
#include <utility>

namespace LinuxNet {

template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};

// A pointer freed with Free: Owned<GMainContext, g_main_context_unref>.
template <typename T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace LinuxNet
