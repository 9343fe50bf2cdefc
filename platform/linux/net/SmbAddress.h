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
bool IsNonDotName(std::string_view component);

// A name a Windows host can have: letters (any script), digits, '-', '.'
// and '_', as valid UTF-8, reaching itself (ReachesItself). Everything else is refused before GVfs or the SMB
// library sees it: '#' (a NetBIOS name type to them), '@', ':', '%', ';',
// blanks, controls and the rest, and bytes that are not UTF-8, which make
// GVfs's SMB backend crash.
bool IsHostName(std::string_view server);

// Share names may hold most characters (blanks, '$', ...); only text that is
// not UTF-8, a control character, or a name that would not reach itself
// (ReachesItself) is refused.
bool IsShareName(std::string_view share);

// IPC$ is the server's channel for remote calls, never a disk.
bool IsDiskShareName(std::string_view share);

// A name that reaches the server as written: no character that is not ASCII
// but turns into ASCII under case mapping, case folding or the
// compatibility form (U+212A KELVIN SIGN, U+017F LONG S, U+0130, U+0131,
// fullwidth forms, U+2100 "a/c"...). GVfs folds names on its way and servers
// map case, so such a name could reach another share than the one written.
bool ReachesItself(std::string_view name);

// Valid UTF-8 without control characters.
bool IsPrintableUtf8(std::string_view text);

// Every byte but the URI's unreserved ones as %XX, so that no component can
// carry a user, port, query, fragment or further path into the address.
std::string EscapeComponent(std::string_view text);

// smb://[userInfo@]server/share; userInfo is already escaped, empty for none.
std::string ShareUri(std::string_view server, std::string_view share, std::string_view userInfo = {});
std::string ServerUri(std::string_view server);
std::string PathUri(std::string_view shareUri, const std::vector<std::string>& rest);

// Names compare as the server compares them: each character mapped to
// upper case on its own (no folding that changes a name's length).
bool SameName(std::string_view a, std::string_view b);

// The form SameName compares, as UTF-8: equal keys, same name.
std::string NameKey(std::string_view name);

}  // namespace LinuxNet
