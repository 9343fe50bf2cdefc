// The address a connection request becomes, through the very function the
// connect call uses: refused, or naming exactly the server and share of the
// request and the user of its user name, with nothing of the input's own
// making (no port, query, fragment, NetBIOS suffix, further path or second
// user), and never a name that folding or normalising on the way would turn
// into another.
#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "ShareRequest.h"
#include "SmbAddress.h"
#include "Utf8.h"

using FuzzInput::Require;
using namespace LinuxNet;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every byte that is not unreserved must be a %XX escape; returns the bytes.
std::string Unescape(std::string_view escaped) {
  std::string bytes;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      bytes += c;
      continue;
    }
    Require(c == '%' && i + 2 < escaped.size() && HexValue(escaped[i + 1]) >= 0 && HexValue(escaped[i + 2]) >= 0,
            "every other byte is a %XX escape");
    bytes += static_cast<char>(16 * HexValue(escaped[i + 1]) + HexValue(escaped[i + 2]));
    i += 2;
  }
  return bytes;
}

// The ASCII characters of a text, lower-cased, in order.
std::string AsciiOf(std::string_view text) {
  std::string ascii;
  for (unsigned char c : text)
    if (c < 0x80) ascii += g_ascii_tolower(static_cast<char>(c));
  return ascii;
}

// Folding or mapping case brings in no ASCII character the name did not
// have, and no character of it has an ASCII compatibility form: it cannot
// become another ASCII name on the way.
void RequireReachesItself(const std::string& name, const char* what) {
  g_autofree gchar* folded = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
  g_autofree gchar* upper = g_utf8_strup(name.data(), static_cast<gssize>(name.size()));
  g_autofree gchar* lower = g_utf8_strdown(name.data(), static_cast<gssize>(name.size()));
  for (const gchar* form : {folded, upper, lower}) Require(AsciiOf(form) == AsciiOf(name), what);
  for (const gchar* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
    if (static_cast<unsigned char>(*p) < 0x80) continue;
    g_autofree gchar* compatible = g_utf8_normalize(p, g_utf8_next_char(p) - p, G_NORMALIZE_NFKC);
    Require(AsciiOf(compatible).empty(), what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The remote name, then (after a NUL byte) the user name, as arguments.
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nul = input.find('\0');
  std::u16string remote = Platform::Utf8ToUtf16(input.substr(0, nul));
  std::u16string user = nul == std::string::npos ? u"" : Platform::Utf8ToUtf16(input.substr(nul + 1));

  std::u16string password = u"pw";
  NETRESOURCEW resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpLocalName = const_cast<LPWSTR>(u"");
  resource.lpRemoteName = remote.data();
  RequestReading read = ReadShareRequest(&resource, password.c_str(), user.c_str(), "login");
  if (read.IsRefused()) {
    Require(read.Refusal() != 0, "a refusal is a code");
    return 0;
  }
  const ShareRequest* request = &read.Request();
  const UncPath* path = &request->path;
  const Identity& identity = request->identity;
  RequireReachesItself(path->server, "the server reaches itself");
  RequireReachesItself(path->share, "the share reaches itself");
  Require(!SameName(path->share, "IPC$"), "IPC$ is never asked for as a disk");

  Require(path->server != "." && path->server != "..", "no relative server");
  Require(path->server.find_first_of("#:@%;/\\?& \t") == std::string::npos, "no special character in the server");
  const std::string& uri = request->uri;
  Require(uri.starts_with("smb://"), "an smb address");
  std::string_view rest = std::string_view(uri).substr(6);
  Require(rest.find_first_of("?#:") == std::string_view::npos, "no port, query or fragment");
  std::size_t slash = rest.find('/');
  Require(slash != std::string_view::npos && rest.find('/', slash + 1) == std::string_view::npos,
          "exactly one path segment: the share");
  std::string_view authority = rest.substr(0, slash);
  std::size_t at = authority.find('@');
  Require(at == authority.rfind('@'), "at most one user");
  Require((at == std::string_view::npos) == identity.anonymous, "a user exactly when not anonymous");
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  Require(Unescape(host) == path->server, "the server as written");
  Require(Unescape(rest.substr(slash + 1)) == path->share, "the share as written");
  if (at != std::string_view::npos) {
    std::string_view userInfo = authority.substr(0, at);
    std::size_t semicolon = userInfo.find(';');
    Require(semicolon == userInfo.rfind(';'), "one domain at most");
    std::string_view domain = semicolon == std::string_view::npos ? "" : userInfo.substr(0, semicolon);
    std::string_view name = semicolon == std::string_view::npos ? userInfo : userInfo.substr(semicolon + 1);
    Require(Unescape(name) == identity.user, "the user as given");
    Require(Unescape(domain) == identity.domain, "the domain as given");
  }
  return 0;
}
