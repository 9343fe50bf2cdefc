/*
 * Answers Win32-style attributes for a name. A local path is read through stat. A UNC path is read
 * only through shares already mounted, trying each mount of the share in turn until one reads the
 * path as a directory or as something else.
 */
#include <sys/stat.h>

#include "ConnectionRules.h"
#include "GioMounts.h"
#include "GlibLog.h"
#include "MountTracker.h"
#include "NetCalls.h"
#include "SmbAddress.h"
#include "Utf8.h"
#include "Win32Api.h"

namespace LinuxNet {

namespace {

DWORD Attributes(bool directory) { return directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL; }

}  // namespace

DWORD FileAttributes(Session& session, LPCWSTR fileName) {
  RouteGlibLog();
  if (!fileName) return INVALID_FILE_ATTRIBUTES;
  std::u16string_view name(fileName);
  std::optional<UncPath> path = ParseUnc(name);
  // Not a UNC name, so it is taken as a local path; any stat failure gives
  // INVALID_FILE_ATTRIBUTES.
  if (!path) {
    struct stat status;
    if (stat(Platform::Utf16ToUtf8(name).c_str(), &status) != 0) return INVALID_FILE_ATTRIBUTES;
    return Attributes(S_ISDIR(status.st_mode));
  }
  if (!IsHostName(path->server) || !IsShareName(path->share)) return INVALID_FILE_ATTRIBUTES;
  for (const std::string& component : path->rest)
    if (!IsPrintableUtf8(component)) return INVALID_FILE_ATTRIBUTES;
  // Only what is mounted already is asked about, through its own address:
  // reading attributes never mounts and never asks for a password.
  for (const ShareMount& mount : MountsOf(ListShareMounts(session).shares, path->server, path->share))
    switch (FindPathKind(session, PathUri(MountUri(mount), path->rest))) {
      case PathKind::Directory: return FILE_ATTRIBUTE_DIRECTORY;
      case PathKind::Other: return FILE_ATTRIBUTE_NORMAL;
      // An unreadable answer from one mount falls through to the next mount of the same share;
      // with none left the result is INVALID_FILE_ATTRIBUTES.
      case PathKind::Unreadable: break;
    }
  return INVALID_FILE_ATTRIBUTES;
}

}  // namespace LinuxNet
