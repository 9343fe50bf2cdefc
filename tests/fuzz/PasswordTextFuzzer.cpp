// Decoding any text: never more than 255 characters, none above 255; and
// encoding any password decodes back to its low bytes, first 255 of them.
#include <cstdint>

#include "FuzzInput.h"
#include "PasswordText.h"

using FuzzInput::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const std::u16string& text : {FuzzInput::Bytes(data, size), FuzzInput::Units(data, size)}) {
    std::u16string decoded = Condivo::DecodePassword(text);
    Require(decoded.size() <= 255, "at most 255 characters decoded");
    for (char16_t c : decoded) Require(c <= 255, "decoded characters are bytes");

    Condivo::Bytes bytes(text.begin(), text.end());  // the low byte of each unit
    Require(Condivo::HexDecodeXor({0xA7}, bytes).size() == bytes.size() / 2, "one character per pair");

    Condivo::RandomSource random(size);
    std::u16string encoded = Condivo::EncodePassword(text, random);
    Require(encoded.size() == 2 * (text.size() + 2), "two digits per character and prefix");
    std::u16string expected;
    for (char16_t c : text.substr(0, 255)) expected += static_cast<char16_t>(c & 0xFF);
    Require(Condivo::DecodePassword(encoded) == expected, "round trip keeps the low bytes");
  }
  return 0;
}
