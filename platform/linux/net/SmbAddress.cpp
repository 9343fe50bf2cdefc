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
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string Folded(std::string_view text) {
  // Names that are not UTF-8 (legacy bytes kept from the arguments) fold
  // in ASCII only.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    g_autofree gchar* lower = g_ascii_strdown(text.data(), static_cast<gssize>(text.size()));
    return lower;
  }
  g_autofree gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
  return folded;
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

bool IsPlainName(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

bool IsPlainText(std::string_view text) {
  const gchar* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return false;
  for (const gchar* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
    if (g_unichar_iscntrl(g_utf8_get_char(p))) return false;
  return true;
}

bool IsHostName(std::string_view server) {
  if (!IsPlainName(server) || !IsPlainText(server)) return false;
  for (unsigned char c : server)
    if (c < 0x80 && !g_ascii_isalnum(static_cast<gchar>(c)) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

bool IsShareName(std::string_view share) { return IsPlainName(share) && IsPlainText(share); }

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

bool SameName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

}  // namespace LinuxNet
