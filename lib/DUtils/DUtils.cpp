#include "DUtils.h"

#include <stdexcept>

#include "BuildSettings.h"

namespace DUtils {
namespace {

constexpr std::uint32_t Multiplier = BuildSettings::Cipher::Multiplier;
constexpr std::uint32_t Addend = BuildSettings::Cipher::Addend;

static_assert(Multiplier < 65536 && Addend < 65536,
              "CONDIVO_CIPHER_MULTIPLIER and CONDIVO_CIPHER_ADDEND must be below 65536");

std::uint32_t NextState(std::uint32_t cipherUnit, std::uint32_t state) {
  // Unsigned 32-bit wrap-around keeps the low 15 bits exact.
  return ((cipherUnit + state) * Multiplier + Addend) % 32768u;
}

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
  std::uint32_t state = KeyChecksum(KeyToHex(key));
  std::u16string cipher(plain.size(), u'\0');
  for (std::size_t i = 0; i < plain.size(); ++i) {
    std::uint32_t out = (plain[i] & 0xFFu) ^ (state >> 8);
    cipher[i] = static_cast<char16_t>(out);
    state = NextState(out, state);
  }
  return cipher;
}

std::u16string DecryptText(std::u16string_view cipher, std::u16string_view key) {
  std::uint32_t state = KeyChecksum(KeyToHex(key));
  std::u16string plain(cipher.size(), u'\0');
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    std::uint32_t in = cipher[i] & 0xFFu;
    plain[i] = static_cast<char16_t>(in ^ (state >> 8));
    state = NextState(in, state);
  }
  return plain;
}

}  // namespace DUtils
