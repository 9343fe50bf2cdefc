#include "ViewPlaces.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <sstream>

#include "NetOutcomes.h"
#include "Owned.h"
#include "ReadAll.h"

namespace LinuxNet {
namespace {

// A field with the table's escapes (\ooo for a blank, tab, line end or
// backslash) undone.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && at + 3 < field.size()) {
      int code = 0;
      auto [end, error] = std::from_chars(field.data() + at + 1, field.data() + at + 4, code, 8);
      if (error == std::errc() && end == field.data() + at + 4) {
        text += static_cast<char>(code);
        at += 3;
        continue;
      }
    }
    text += field[at];
  }
  return text;
}

// The first name of a path within a file system: "" for its root; nullopt
// for a folder since removed (the table marks it "//deleted").
std::optional<std::string> FirstName(std::string_view path) {
  if (path.find("//deleted") != std::string_view::npos) return std::nullopt;
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(path.substr(0, path.find('/')));
}

// What of a path lies below a mount point, nullopt when it is not below it.
std::optional<std::string_view> Below(std::string_view path, std::string_view mountPoint) {
  if (mountPoint == "/") return path.starts_with('/') ? std::optional(path.substr(1)) : std::nullopt;
  if (path == mountPoint) return std::string_view();
  if (path.starts_with(mountPoint) && path.size() > mountPoint.size() && path[mountPoint.size()] == '/')
    return path.substr(mountPoint.size() + 1);
  return std::nullopt;
}

}  // namespace

MountTable ReadMountTable(std::string_view text) {
  MountTable table;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    // id parent major:minor root mount-point options [tags...] - type ...
    std::istringstream fields(line);
    std::uint64_t id = 0, parent = 0;
    std::string device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    MountEntry entry{Unescaped(root), Unescaped(mountPoint), 0, {}};
    unsigned major = 0, minor = 0;
    std::size_t colon = device.find(':');
    if (colon != std::string::npos && std::from_chars(device.data(), device.data() + colon, major).ec == std::errc() &&
        std::from_chars(device.data() + colon + 1, device.data() + device.size(), minor).ec == std::errc())
      entry.device = makedev(major, minor);
    for (std::string field; fields >> field;)
      if (field == "-") {
        fields >> entry.type;
        break;
      }
    table[id] = std::move(entry);
  }
  return table;
}

std::optional<std::string> ProcFileText(int directory, const char* name) {
  UniqueFd file(openat(directory, name, O_RDONLY | O_CLOEXEC));
  if (!file) {
    ThrowIfShortage(errno);
    return std::nullopt;
  }
  std::string text;
  if (Platform::ReadAll(file.get(), text) != 0) return std::nullopt;
  return text;
}

std::optional<MountTable> MountTableOf(int directory, const char* name) {
  std::optional<std::string> text = ProcFileText(directory, name);
  if (!text) return std::nullopt;
  return ReadMountTable(*text);
}

std::optional<std::string> ViewEntryOf(std::uint64_t mountId, std::string_view path, const MountTable& ours,
                                       const std::function<std::optional<MountTable>()>& theirs) {
  auto placed = [](const MountEntry& entry) -> std::optional<std::string> {
    std::optional<std::string> first = FirstName(entry.root);
    if (!first || first->empty()) return std::nullopt;
    return first;
  };
  if (auto own = ours.find(mountId); own != ours.end()) {
    if (std::optional<std::string> byRoot = placed(own->second)) return byRoot;
    if (!FirstName(own->second.root)) return std::nullopt;
    // The kernel names an object of a mount of ours by where that mount is
    // mounted, then the names from the mount's root down: the part below
    // the mount point is the file system's own. An object since removed
    // carries a mark there that a name could also end with.
    if (path.ends_with(" (deleted)")) return std::nullopt;
    std::optional<std::string_view> below = Below(path, own->second.mountPoint);
    if (!below) return std::nullopt;
    return FirstName(*below);
  }
  // Another namespace's mount: where it is mounted is said relative to a
  // root that is not ours, so only its root places it.
  std::optional<MountTable> table = theirs();
  if (!table) return std::nullopt;
  auto entry = table->find(mountId);
  if (entry == table->end()) return std::nullopt;
  return placed(entry->second);
}

}  // namespace LinuxNet
