// Text helpers for tests: UTF-8 literals and files to the program's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace TestText {

// The lead byte chooses the sequence length and its payload bits, and each continuation byte adds
// six bits. Nothing is validated. A sequence cut off by the end of the input keeps only the bits
// actually read.
inline std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    char32_t cp;
    std::size_t n;
    if (b(i) < 0x80) { cp = b(i); n = 1; }
    else if (b(i) < 0xE0) { cp = b(i) & 0x1F; n = 2; }
    else if (b(i) < 0xF0) { cp = b(i) & 0x0F; n = 3; }
    else { cp = b(i) & 0x07; n = 4; }
    for (std::size_t k = 1; k < n && i + k < bytes.size(); ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      // Code points above U+FFFF split into a surrogate pair. For example, U+1F600 minus 0x10000
      // is 0xF600, which gives D800+0x3D=D83D and DC00+0x200=DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Each byte value becomes one code unit, with no UTF-8 decoding.
inline std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace TestText
