// The encoded password text: a random two-character prefix, the keyed
// cipher, then each byte XOR the transport key as lower-case hex pairs.
// Pure functions over the build's keys; the caller brings the randomness.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Condivo {

using Bytes = std::vector<std::uint8_t>;

// Where the two prefix characters are drawn from.
using RandomSource = std::mt19937_64;

// Transport layer: bytes XOR the key (repeated), as lower-case hex pairs.
std::u16string HexEncodeXor(const Bytes& key, const Bytes& data);
// Pairs back to characters 0-255; an invalid pair counts as 32 before the
// XOR, a trailing odd character is ignored.
std::u16string HexDecodeXor(const Bytes& key, const Bytes& text);

// Draws the prefix from random, then enciphers and writes the text.
std::u16string EncodePassword(const std::u16string& clearPassword, RandomSource& random);
// The same with a given prefix.
std::u16string EncodePasswordWithPrefix(char16_t first, char16_t second, const std::u16string& clearPassword);
// At most 255 characters; never fails, whatever the text. Its own working
// copies are wiped before it returns.
std::u16string DecodePassword(const std::u16string& encodedPassword);

}  // namespace Condivo
