/*
 * Converts between UTF-8 bytes and UTF-16 text so that any byte string survives the round trip.
 * Utf8ToUtf16 walks the bytes and asks ValidSequence for one well-formed scalar value at a time,
 * appending it as one unit or a surrogate pair. A byte that starts no valid sequence becomes the
 * lone unit U+DC80 + byte. Utf16ToUtf8 undoes this: pairs become four bytes, escape units become
 * their raw byte, and other lone surrogates become U+FFFD.
 */
#include "Utf8.h"

namespace Platform {
namespace {

constexpr char16_t EscapeBase = 0xDC00;  // U+DC80..U+DCFF carry bytes 0x80..0xFF

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    // Worked example: U+1F600 less 0x10000 is 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D
    // and the low unit is 0xDC00 + 0x200 = 0xDE00.
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid sequence starting at bytes[i], or 0.
std::size_t ValidSequence(std::string_view bytes, std::size_t i, char32_t& cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  unsigned char lead = byte(i);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  // Leads 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are rejected here. Bytes
  // 0x80..0xBF are also rejected, because they cannot start a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else
    return 0;
  // A sequence cut short by the end of the input fails as a whole. Only its lead byte is escaped,
  // and the bytes after it are examined again on their own.
  if (i + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // This rejects overlong forms, values past U+10FFFF and encoded surrogates. For example, E0 80
  // 80 decodes to 0, which is below 0x800, so each of its three bytes is escaped separately.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  // The output never needs more units than there are bytes: each unit takes at least one byte, and
  // a pair takes four.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    if (std::size_t length = ValidSequence(bytes, i, cp)) {
      AppendCodePoint(out, cp);
      i += length;
    } else {
      // A byte that fails here is always 0x80 or above, since every lead below 0x80 is valid. The
      // escape therefore always falls in U+DC80..U+DCFF. For example, 0xFF becomes U+DCFF.
      out += static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(bytes[i]));
      ++i;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes a unit at most (a pair's four for two): a password never
  // leaves a partial copy behind in storage a reallocation let go of.
  out.reserve(3 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      // This also turns a lone U+DC80..U+DCFF that came from real UTF-16 input into a single raw
      // byte.
      out += static_cast<char>(unit - EscapeBase);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);  // a lone surrogate has no UTF-8 form
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace Platform
