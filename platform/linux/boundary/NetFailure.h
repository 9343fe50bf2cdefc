// How a failure inside the connection layer crosses to the program: as a
// value, never as an exception (the two sides need not share a C++
// runtime). Such a result has bit 29 set, the bit Windows leaves to
// applications, and bits 30 and 31 clear, so neither a system error code
// nor an attribute value (INVALID_FILE_ATTRIBUTES included) is mistaken
// for one.
#pragma once

#include <cstdint>

namespace NetFailure {

inline constexpr std::uint32_t Bit = 0x20000000;

enum class Kind : std::uint32_t {
  OutOfMemory = 1,
  System = 2,  // the low 16 bits carry the errno value
  Other = 3,
};

constexpr std::uint32_t Encode(Kind kind, int error = 0) {
  return Bit | (static_cast<std::uint32_t>(kind) << 16) | (static_cast<std::uint32_t>(error) & 0xFFFF);
}
constexpr bool IsFailure(std::uint32_t result) { return (result & 0xE0000000) == Bit; }
constexpr Kind KindOf(std::uint32_t result) { return static_cast<Kind>((result >> 16) & 0xFF); }
constexpr int ErrorOf(std::uint32_t result) { return static_cast<int>(result & 0xFFFF); }

}  // namespace NetFailure
