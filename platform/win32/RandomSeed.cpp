#include "Platform/RandomSeed.h"

#include "Win32Api.h"

namespace Platform {

std::uint64_t RandomSeed() {
  LARGE_INTEGER counter{};
  std::uint64_t clock =
      QueryPerformanceCounter(&counter) ? static_cast<std::uint64_t>(counter.QuadPart) : GetTickCount64();
  // Two runs started within one tick of a coarse clock still differ.
  return clock ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40);
}

}  // namespace Platform
