#include "SmbAddress.h"

#include <glib.h>

#include "Utf8.h"

namespace LinuxNet {
namespace {

std::vector<std::u16string_view> SplitAtBackslashes(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(u'\\', start);
    parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A character that is not ASCII but that case mapping, case folding or the
// compatibility form turns into text with ASCII in it: GVfs folds names on
// the way and the SMB library and servers map case, so it could reach
// another name than the one written (U+212A KELVIN SIGN becomes "k").
bool TurnsAscii(gunichar c) {
  if (c < 0x80) return false;
  auto hasAscii = [](const gchar* text) {
    for (const gchar* p = text; p && *p; ++p)
      if (static_cast<unsigned char>(*p) < 0x80) return true;
    return false;
  };
  if (g_unichar_toupper(c) < 0x80 || g_unichar_tolower(c) < 0x80 || g_unichar_totitle(c) < 0x80) return true;
  gchar one[8] = {};
  g_unichar_to_utf8(c, one);
  g_autofree gchar* folded = g_utf8_casefold(one, -1);
  g_autofree gchar* compatible = g_utf8_normalize(one, -1, G_NORMALIZE_NFKC);
  g_autofree gchar* both = g_utf8_normalize(folded, -1, G_NORMALIZE_NFKC);
  return hasAscii(folded) || hasAscii(compatible) || hasAscii(both);
}

// What the server compares: each character mapped to upper case on its
// own, as Windows and Samba do, never a folding that changes the length.
std::u32string CompareForm(std::string_view text) {
  std::u32string form;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // Names that are not UTF-8 (legacy bytes kept from the arguments)
    // compare in ASCII only.
    for (unsigned char c : text) form += static_cast<char32_t>(g_ascii_toupper(static_cast<gchar>(c)));
    return form;
  }
  for (const gchar* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
    form += static_cast<char32_t>(g_unichar_toupper(g_utf8_get_char(p)));
  return form;
}

}  // namespace

std::optional<UncPath> ParseUnc(std::u16string_view text) {
  if (!text.starts_with(u"\\\\")) return std::nullopt;
  std::vector<std::u16string_view> parts = SplitAtBackslashes(text.substr(2));
  UncPath path;
  path.server = Platform::Utf16ToUtf8(parts[0]);
  if (parts.size() > 1) path.share = Platform::Utf16ToUtf8(parts[1]);
  path.exactRoot = parts.size() == 2;
  // Windows never climbs above the share root; neither do we.
  for (std::size_t k = 2; k < parts.size(); ++k) {
    if (parts[k].empty() || parts[k] == u".") continue;
    if (parts[k] == u"..") {
      if (!path.rest.empty()) path.rest.pop_back();
      continue;
    }
    path.rest.push_back(Platform::Utf16ToUtf8(parts[k]));
  }
  return path;
}

bool IsNonDotName(std::string_view component) { return !component.empty() && component != "." && component != ".."; }

bool IsPrintableUtf8(std::string_view text) {
  const gchar* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return false;
  for (const gchar* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
    if (g_unichar_iscntrl(g_utf8_get_char(p))) return false;
  return true;
}

bool ReachesItself(std::string_view name) {
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  for (const gchar* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p))
    if (TurnsAscii(g_utf8_get_char(p))) return false;
  return true;
}

bool IsHostName(std::string_view server) {
  if (!IsNonDotName(server) || !IsPrintableUtf8(server) || !ReachesItself(server)) return false;
  for (unsigned char c : server)
    if (c < 0x80 && !g_ascii_isalnum(static_cast<gchar>(c)) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

bool IsShareName(std::string_view share) {
  return IsNonDotName(share) && IsPrintableUtf8(share) && ReachesItself(share);
}

bool IsDiskShareName(std::string_view share) { return !SameName(share, "IPC$"); }

std::string EscapeComponent(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += Hex[c >> 4];
      escaped += Hex[c & 0xF];
    }
  }
  return escaped;
}

std::string ShareUri(std::string_view server, std::string_view share, std::string_view userInfo) {
  std::string uri = "smb://";
  if (!userInfo.empty()) uri += std::string(userInfo) + "@";
  return uri + EscapeComponent(server) + "/" + EscapeComponent(share);
}

std::string ServerUri(std::string_view server) { return "smb://" + EscapeComponent(server) + "/"; }

std::string PathUri(std::string_view shareUri, const std::vector<std::string>& rest) {
  std::string uri(shareUri);
  for (const std::string& component : rest) {
    uri += '/';
    uri += EscapeComponent(component);
  }
  return uri;
}

bool SameName(std::string_view a, std::string_view b) { return CompareForm(a) == CompareForm(b); }

std::string NameKey(std::string_view name) {
  std::u32string form = CompareForm(name);
  std::string key;
  for (char32_t c : form) {
    gchar bytes[8] = {};
    key.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(c), bytes)));
  }
  return key;
}

}  // namespace LinuxNet
