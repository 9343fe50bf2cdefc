#include "PasswordText.h"

#include "BuildSettings.h"
#include "DUtils.h"

namespace Condivo {
namespace {

namespace Keys = BuildSettings::PasswordText;

static_assert(DUtils::KeyCore::KeyChecksumFits(Keys::CipherKey),
              "CONDIVO_CIPHER_KEY: the checksum of its hexadecimal form passes 65535");

constexpr std::size_t MaxPasswordLength = 255;

Bytes TransportKey() { return Bytes(std::begin(Keys::TransportKey), std::end(Keys::TransportKey)); }

std::uint8_t KeyByte(const Bytes& key, std::size_t i, std::uint8_t value) {
  return key.empty() ? value : static_cast<std::uint8_t>(value ^ key[i % key.size()]);
}

// Overwritten through a volatile pointer, which the compiler may not leave
// out as a dead store: the codec links nothing but the cipher, so it
// cannot use the platform's own wipe.
template <typename Units>
void Overwrite(Units& units) {
  units.resize(units.capacity());
  volatile auto* unit = units.data();
  for (std::size_t i = 0; i < units.size(); ++i) unit[i] = 0;
  units.clear();
}

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::u16string HexEncodeXor(const Bytes& key, const Bytes& data) {
  static constexpr char16_t Digits[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(2 * data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::uint8_t x = KeyByte(key, i, data[i]);
    text += Digits[x >> 4];
    text += Digits[x & 0xF];
  }
  return text;
}

std::u16string HexDecodeXor(const Bytes& key, const Bytes& text) {
  std::u16string result;
  result.reserve(text.size() / 2);  // no partial copy left behind by a reallocation
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    int high = HexDigit(text[2 * i]);
    int low = HexDigit(text[2 * i + 1]);
    std::uint8_t value = high < 0 || low < 0 ? 32 : static_cast<std::uint8_t>(16 * high + low);
    result += static_cast<char16_t>(KeyByte(key, i, value));
  }
  return result;
}

std::u16string EncodePasswordWithPrefix(char16_t first, char16_t second, const std::u16string& clearPassword) {
  std::u16string cipher = DUtils::EncryptText(std::u16string{first, second} + clearPassword, Keys::CipherKey);
  Bytes bytes(cipher.begin(), cipher.end());  // every cipher unit is 0-255
  return HexEncodeXor(TransportKey(), bytes);
}

std::u16string EncodePassword(const std::u16string& clearPassword, RandomSource& random) {
  std::uniform_int_distribution<int> firstDraw(0, 109);
  std::uniform_int_distribution<int> secondDraw(0, 99);
  auto first = static_cast<char16_t>(32 + firstDraw(random));  // r1 before r2
  auto second = static_cast<char16_t>(33 + secondDraw(random));
  return EncodePasswordWithPrefix(first, second, clearPassword);
}

std::u16string DecodePassword(const std::u16string& encodedPassword) {
  // Only the low byte of a character can be a hex digit; anything else
  // must not alias one, so it becomes an invalid byte. Each step's copy is
  // wiped once the next one is made: only the clear password is left.
  Bytes bytes;
  bytes.reserve(encodedPassword.size());
  for (char16_t unit : encodedPassword) bytes.push_back(unit < 0x80 ? static_cast<std::uint8_t>(unit) : 0xFF);
  std::u16string cipher = HexDecodeXor(TransportKey(), bytes);
  Overwrite(bytes);
  std::u16string decrypted = DUtils::DecryptText(cipher, Keys::CipherKey);
  Overwrite(cipher);
  std::u16string clear = decrypted.size() <= 2 ? std::u16string() : decrypted.substr(2, MaxPasswordLength);
  Overwrite(decrypted);
  return clear;
}

}  // namespace Condivo
