// A bound as docs/linux.md's table of bounds names it: the layer's and the
// clipboard's bound headers each list theirs, and unit tests check the table.
#pragma once

#include <chrono>
#include <string_view>

namespace Platform {

struct DocumentedBound {
  std::string_view wait;
  std::chrono::milliseconds bound;
};

}  // namespace Platform
