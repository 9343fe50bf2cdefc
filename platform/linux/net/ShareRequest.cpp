/*
 * Reads a Win32 connection request one check at a time and refuses it with a classified error at
 * the first check that fails. A request that passes becomes an identity, a UTF-8 password and an
 * smb URI.
 */
#include "ShareRequest.h"

#include "NetOutcomes.h"
#include "Utf8.h"

namespace LinuxNet {
namespace {

// Null Win32 strings read as empty, so a missing name is checked just like an empty one.
std::u16string_view Text(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

RequestReading ReadShareRequest(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName,
                                std::string_view loginName) {
  if (!resource || !resource->lpRemoteName) return RequestReading::Refused(Classify(NoRecord));
  if (resource->dwType != RESOURCETYPE_DISK && resource->dwType != RESOURCETYPE_ANY)
    return RequestReading::Refused(Classify(OtherResourceType));
  // A request that names a local device to bind is refused; only connections without a device are
  // taken.
  if (!Text(resource->lpLocalName).empty()) return RequestReading::Refused(Classify(LocalDeviceName));
  std::optional<UncPath> path = ParseUnc(Text(resource->lpRemoteName));
  if (!path) return RequestReading::Refused(Classify(NotAShareName));
  if (!IsHostName(path->server)) return RequestReading::Refused(Classify(NoServerName));
  // exactRoot must be set: the path has to name the share itself, not a folder below it.
  if (!IsShareName(path->share) || !path->exactRoot) return RequestReading::Refused(Classify(NotAShareName));
  if (!IsDiskShareName(path->share)) return RequestReading::Refused(Classify(NotADiskShare));
  ShareRequest request;
  request.identity = SplitUserName(Text(userName), Text(password), loginName);
  // The identity is checked before the password is converted.
  if (!IsSendable(request.identity)) return RequestReading::Refused(Classify(UnusableUserName));
  request.password = Platform::Utf16ToUtf8(Text(password));
  request.uri = ShareUri(path->server, path->share, UserInfo(request.identity));
  request.path = std::move(*path);
  return RequestReading::Read(std::move(request));
}

}  // namespace LinuxNet
