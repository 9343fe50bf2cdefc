// A seed that differs from run to run, for the password prefix draws.
#pragma once

#include <cstdint>

namespace Platform {

std::uint64_t RandomSeed();

}  // namespace Platform
