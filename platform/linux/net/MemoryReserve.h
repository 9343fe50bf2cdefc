// Address space set aside while it is plenty, and given back when a step
// that must not fail for want of it begins: under an address-space limit
// the run's own allocations may take all there is, and taking down a
// mount needs some.
#pragma once

#include <cstddef>

namespace LinuxNet {

class MemoryReserve {
 public:
  MemoryReserve() = default;
  // Nothing is set aside when even this cannot be had: the step that needs
  // it then fails as it would have.
  explicit MemoryReserve(std::size_t bytes);
  ~MemoryReserve();
  MemoryReserve(MemoryReserve&& other) noexcept;
  MemoryReserve& operator=(MemoryReserve&& other) noexcept;

  bool Held() const { return start_ != nullptr; }

 private:
  void* start_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace LinuxNet
