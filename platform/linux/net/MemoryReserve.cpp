#include "MemoryReserve.h"

#include <sys/mman.h>

#include <utility>

namespace LinuxNet {

// Never touched, so it costs no memory, only address space: what an
// address-space limit counts.
MemoryReserve::MemoryReserve(std::size_t bytes) {
  void* start = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (start == MAP_FAILED) return;
  start_ = start;
  bytes_ = bytes;
}

MemoryReserve::~MemoryReserve() {
  if (start_) munmap(start_, bytes_);
}

MemoryReserve::MemoryReserve(MemoryReserve&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryReserve& MemoryReserve::operator=(MemoryReserve&& other) noexcept {
  if (this != &other) {
    if (start_) munmap(start_, bytes_);
    start_ = std::exchange(other.start_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

}  // namespace LinuxNet
