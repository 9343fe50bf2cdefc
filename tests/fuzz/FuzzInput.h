// What the fuzz targets share: the input as text in the two shapes the
// program meets, and a check that stops the run where a property breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace FuzzInput {

// Pairs of bytes as UTF-16 code units, little-endian: any unit can occur.
inline std::u16string Units(const std::uint8_t* data, std::size_t size) {
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return units;
}

// Each byte as one unit, as ASCII arguments arrive.
inline std::u16string Bytes(const std::uint8_t* data, std::size_t size) { return std::u16string(data, data + size); }

inline void Require(bool property, const char* what) {
  if (property) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace FuzzInput
