// Keyed stream cipher whose key stream is driven by the cipher text itself.
// DUtils ("utilities") is the library's given name, kept as the sites that
// build it know it; what it holds is this cipher and its constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace DUtils {

// Upper-case hexadecimal of every code unit, at least two digits each.
std::u16string KeyToHex(std::u16string_view key);

// Weighted sum of the codes (position 1 weighs 1, ...). Throws
// std::range_error when the sum would pass 65535.
std::uint16_t KeyChecksum(std::u16string_view text);

// Same length as the input; every output code unit is in 0-255. Only the
// low 8 bits of each input code unit take part.
std::u16string EncryptText(std::u16string_view plain, std::u16string_view key);
std::u16string DecryptText(std::u16string_view cipher, std::u16string_view key);

// The core KeyToHex and KeyChecksum share, in constexpr form so that a build
// can refuse its key before the key could fail at run time.
namespace KeyCore {

template <typename Digit>
constexpr void ForEachHexDigit(std::u16string_view key, Digit digit) {
  constexpr char16_t Digits[] = u"0123456789ABCDEF";
  for (char16_t unit : key) {
    int count = unit > 0xFFF ? 4 : unit > 0xFF ? 3 : 2;
    for (int d = count - 1; d >= 0; --d) digit(Digits[(unit >> (4 * d)) & 0xF]);
  }
}

// Adds one character at a time; overflow sticks once the sum passes 65535.
struct WeightedSum {
  std::uint32_t sum = 0;
  std::uint32_t position = 0;
  bool overflow = false;

  constexpr void Add(char16_t code) {
    if (overflow) return;
    std::uint64_t next = sum + std::uint64_t{++position} * code;
    if (next > 0xFFFF)
      overflow = true;
    else
      sum = static_cast<std::uint32_t>(next);
  }
};

// Whether KeyChecksum(KeyToHex(key)) stays within 16 bits.
constexpr bool KeyChecksumFits(std::u16string_view key) {
  WeightedSum total;
  ForEachHexDigit(key, [&total](char16_t digit) { total.Add(digit); });
  return !total.overflow;
}

}  // namespace KeyCore

}  // namespace DUtils
