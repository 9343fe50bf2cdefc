// UNC paths turned into the smb:// addresses GVfs is asked for: servers,
// shares, paths below them, escaping. Who connects is Identity.h's part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LinuxNet {

// \\server\share\a\b as UTF-8 components, split at backslashes only.
struct UncPath {
  std::string server;
  std::string share;              // empty when the path names only a server
  std::vector<std::string> rest;  // below the share, "." and ".." resolved
  bool exactRoot = false;         // nothing after the share, not even "\"
};

// nullopt unless the text starts with two backslashes.
std::optional<UncPath> ParseUnc(std::u16string_view text);

// A server or share name GVfs can be asked for: not empty, not "." or "..".
bool IsPlainName(std::string_view component);

// A name a Windows host can have: letters (any script), digits, '-', '.'
// and '_', as valid UTF-8. Everything else is refused before GVfs or the SMB
// library sees it: '#' (a NetBIOS name type to them), '@', ':', '%', ';',
// blanks, controls and the rest, and bytes that are not UTF-8, which make
// GVfs's SMB backend crash.
bool IsHostName(std::string_view server);

// Share names may hold most characters (blanks, '$', ...); only text that is
// not UTF-8, or a control character, is refused.
bool IsShareName(std::string_view share);

// Valid UTF-8 without control characters.
bool IsPlainText(std::string_view text);

// Every byte but the URI's unreserved ones as %XX, so that no component can
// carry a user, port, query, fragment or further path into the address.
std::string EscapeComponent(std::string_view text);

// smb://[userInfo@]server/share; userInfo is already escaped, empty for none.
std::string ShareUri(std::string_view server, std::string_view share, std::string_view userInfo = {});
std::string ServerUri(std::string_view server);
std::string PathUri(std::string_view shareUri, const std::vector<std::string>& rest);

// Names compare as Windows compares them, ignoring case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace LinuxNet
