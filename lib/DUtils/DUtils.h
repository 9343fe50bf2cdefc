// Keyed stream cipher whose key stream is driven by the cipher text itself.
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

// The unchecked sum KeyChecksum(KeyToHex(key)) would compute, usable at
// compile time to reject a key before it can fail at run time.
constexpr std::uint64_t HexKeyWeightedSum(std::u16string_view key) {
  std::uint64_t sum = 0;
  std::uint64_t position = 0;
  for (char16_t unit : key) {
    int digits = unit > 0xFFF ? 4 : unit > 0xFF ? 3 : 2;
    for (int d = digits - 1; d >= 0; --d) {
      unsigned nibble = (unit >> (4 * d)) & 0xF;
      unsigned code = nibble < 10 ? u'0' + nibble : u'A' + nibble - 10;
      sum += ++position * code;
    }
  }
  return sum;
}

}  // namespace DUtils
