/*
 * Converts test strings to and from the program's UTF-16 and frames output as CR LF lines.
 * FromUtf8 decodes by lead byte and emits surrogate pairs above U+FFFF; Ascii widens each char and
 * Narrow keeps each unit's low byte. EncodedPasswordOf builds on SplitCrLfLines and CrLfLines to
 * accept only the exact two-line output of the encode command. RenderedManualText flattens a
 * rendered manual page so that ErrorNamesNotIn can search it with a plain find.
 */
#include "TestText.h"

#include "Win32ErrorCodes.h"

namespace TestText {

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    char32_t cp;
    std::size_t n;
    // The lead byte alone picks the length and its payload bits: below 0x80 is one byte, below
    // 0xE0 two bytes (5 bits kept), below 0xF0 three bytes (4 bits), and anything else four bytes
    // (3 bits). Continuation bytes are not checked, since the input is meant to be well-formed.
    if (b(i) < 0x80) {
      cp = b(i);
      n = 1;
    } else if (b(i) < 0xE0) {
      cp = b(i) & 0x1F;
      n = 2;
    } else if (b(i) < 0xF0) {
      cp = b(i) & 0x0F;
      n = 3;
    } else {
      cp = b(i) & 0x07;
      n = 4;
    }
    // Each continuation byte adds 6 bits; for C3 A9, (0x03<<6)|0x29 gives 0xE9. The i+k bound
    // stops at a truncated end of input instead of reading past it.
    for (std::size_t k = 1; k < n && i + k < bytes.size(); ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
    i += n;
    // For U+1F600, subtracting 0x10000 leaves 0xF600; shifting it right by 10 gives 0x3D, so the
    // high unit is 0xD83D, and the low 10 bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Each char becomes a unit of the same value, which matches UTF-16 only for ASCII text.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::string Narrow(std::u16string_view text) {
  std::string out;
  // A unit above 0xFF loses its high byte.
  for (char16_t unit : text) out += static_cast<char>(unit & 0xFF);
  return out;
}

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += Line(line);
  return bytes;
}

std::vector<std::string> SplitCrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));  // an unended last line stays visible
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::optional<std::string> EncodedPasswordOf(std::string_view out) {
  constexpr std::string_view Label = "Password codificata:  ";
  std::vector<std::string> lines = SplitCrLfLines(out);
  // Joining the split lines again and comparing with out rejects output whose last line lacks its
  // CR LF, which the split alone would still return as a second line.
  if (lines.size() != 2 || CrLfLines(lines) != out || !lines[0].starts_with(Label) ||
      lines[1] != "Copiata negli appunti.")
    return std::nullopt;
  // The label ends in two spaces, so the encoding is exactly what follows them.
  return lines[0].substr(Label.size());
}

std::string RenderedManualText(std::string_view rendered) {
  std::string text;
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    // A U+2010 hyphen at a line end is removed, together with the next line's leading spaces, so
    // the two halves join; a word split as "pass" and "word" comes out as "password".
    for (std::string_view hyphen : {"\xE2\x80\x90\n", "\xE2\x80\x90\r\n"})
      if (rendered.substr(i).starts_with(hyphen)) {
        i += hyphen.size();
        while (i < rendered.size() && rendered[i] == ' ') ++i;
        break;
      }
    // Needed because removing a hyphen can reach the end of the text.
    if (i >= rendered.size()) break;
    char c = rendered[i];
    bool blank = c == ' ' || c == '\n' || c == '\r';
    // A blank that follows a blank already written is dropped. A leading blank is still written
    // once, because text is empty at that point.
    if (blank && !text.empty() && text.back() == ' ') continue;
    text += blank ? ' ' : c;
  }
  return text;
}

std::vector<std::string> ErrorNamesNotIn(std::string_view manualText) {
  std::vector<std::string> missing;
  for (const Win32ErrorCodes::Code& known : Win32ErrorCodes::All) {
    if (known.shown != Win32ErrorCodes::Shown::Name) continue;
    // Only codes shown by name are checked. The search string carries the number too, so a code
    // number 5 named X is looked for as "X (5)", and the name with a different number counts as
    // missing.
    std::string entry = std::string(known.name) + " (" + std::to_string(known.number) + ")";
    if (manualText.find(entry) == std::string_view::npos) missing.push_back(entry);
  }
  return missing;
}

}  // namespace TestText
