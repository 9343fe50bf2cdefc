#include "DUtils.h"

#include <stdexcept>

#include "BuildSettings.h"

namespace DUtils {
namespace {

constexpr std::uint32_t Multiplier = BuildSettings::Cipher::Multiplier;
constexpr std::uint32_t Addend = BuildSettings::Cipher::Addend;

static_assert(Multiplier < 65536 && Addend < 65536,
              "CONDIVO_CIPHER_MULTIPLIER and CONDIVO_CIPHER_ADDEND must be below 65536");

// The generator's 15-bit state, kept in the top 15 bits of a 32-bit word:
// wrap-around then is the modulo, and (unit + state) * Multiplier splits
// into two products, the state's computed beside the unit's. That leaves
// four steps from one character to the next (about 2 ns a character).
// The initial state is the whole 16-bit checksum: the first character's
// key byte takes all of it, the next state only its low 15 bits.
constexpr unsigned StateShift = 17;
constexpr std::uint32_t UnitFactor = Multiplier << StateShift;  // wraps, as it should
constexpr std::uint32_t ShiftedAddend = Addend << StateShift;

std::uint32_t Shifted(std::uint32_t state) { return state << StateShift; }

std::uint32_t NextState(std::uint32_t cipherUnit, std::uint32_t shifted) {
  return cipherUnit * UnitFactor + shifted * Multiplier + ShiftedAddend;
}

// The state's bits 8-14, which the cipher unit is XORed with.
std::uint32_t KeyStream(std::uint32_t shifted) { return shifted >> (StateShift + 8); }
std::uint32_t FirstKeyByte(std::uint16_t initial) { return initial >> 8u; }

}  // namespace

std::u16string KeyToHex(std::u16string_view key) {
  std::u16string hex;
  KeyCore::ForEachHexDigit(key, [&hex](char16_t digit) { hex += digit; });
  return hex;
}

std::uint16_t KeyChecksum(std::u16string_view text) {
  KeyCore::WeightedSum total;
  for (char16_t code : text) total.Add(code);
  if (total.overflow) throw std::range_error("Range check error: cipher key checksum exceeds 65535");
  return static_cast<std::uint16_t>(total.sum);
}

std::u16string EncryptText(std::u16string_view plain, std::u16string_view key) {
  std::uint16_t initial = KeyChecksum(KeyToHex(key));
  std::uint32_t state = Shifted(initial);
  std::uint32_t stream = FirstKeyByte(initial);
  std::u16string cipher(plain.size(), u'\0');
  for (std::size_t i = 0; i < plain.size(); ++i) {
    std::uint32_t out = (plain[i] & 0xFFu) ^ stream;
    cipher[i] = static_cast<char16_t>(out);
    state = NextState(out, state);
    stream = KeyStream(state);
  }
  return cipher;
}

std::u16string DecryptText(std::u16string_view cipher, std::u16string_view key) {
  std::uint16_t initial = KeyChecksum(KeyToHex(key));
  std::uint32_t state = Shifted(initial);
  std::uint32_t stream = FirstKeyByte(initial);
  std::u16string plain(cipher.size(), u'\0');
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    std::uint32_t in = cipher[i] & 0xFFu;
    plain[i] = static_cast<char16_t>(in ^ stream);
    state = NextState(in, state);
    stream = KeyStream(state);
  }
  return plain;
}

}  // namespace DUtils
