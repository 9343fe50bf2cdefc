// Small owners for what the layer takes from the system and from C
// libraries: each is given back exactly once, by its owner.
#pragma once

#include <memory>

#include "UniqueFd.h"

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

using Platform::UniqueFd;

}  // namespace LinuxNet
