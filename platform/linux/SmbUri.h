// UNC paths and Windows user names turned into the smb:// addresses GVfs
// is asked for. Text work only; GVfs itself is in GvfsSession.h.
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

// Who connects. An empty domain leaves the service's default.
struct Identity {
  bool anonymous = false;
  std::string user;
  std::string domain;
};

// DOMAIN\user, user@domain or a bare name; an empty user name with an empty
// password is anonymous, with a password it is the local login name.
Identity SplitUserName(std::u16string_view userName, std::u16string_view password,
                       std::string_view loginName);

// Every byte but the URI's unreserved ones as %XX, so that no component can
// carry a user, port, query, fragment or further path into the address.
std::string EscapeComponent(std::string_view text);

// smb://[domain;]user@server/share, or without a user when anonymous.
std::string ShareUri(std::string_view server, std::string_view share, const Identity& identity);
std::string PathUri(std::string_view shareUri, const std::vector<std::string>& rest);

// Server and share names compare as Windows compares them, ignoring case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace LinuxNet
