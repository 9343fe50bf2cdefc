#include "ShareRequest.h"

#include "NetOutcomes.h"
#include "Utf8.h"

namespace LinuxNet {
namespace {

std::u16string_view Text(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

std::variant<DWORD, ShareRequest> ReadShareRequest(const NETRESOURCEW* resource, LPCWSTR password, LPCWSTR userName,
                                                   std::string_view loginName) {
  if (!resource || !resource->lpRemoteName) return Classify(Stage::Request, NoRecord);
  if (resource->dwType != RESOURCETYPE_DISK && resource->dwType != RESOURCETYPE_ANY)
    return Classify(Stage::Request, OtherResourceType);
  if (!Text(resource->lpLocalName).empty()) return Classify(Stage::Request, LocalDeviceName);
  std::optional<UncPath> path = ParseUnc(Text(resource->lpRemoteName));
  if (!path) return Classify(Stage::Request, NotAShareName);
  if (!IsHostName(path->server)) return Classify(Stage::Request, NoServerName);
  if (!IsShareName(path->share) || !path->exactRoot) return Classify(Stage::Request, NotAShareName);
  if (!IsDiskShareName(path->share)) return Classify(Stage::Request, NotADiskShare);
  ShareRequest request;
  request.identity = SplitUserName(Text(userName), Text(password), loginName);
  if (!IsSendable(request.identity)) return Classify(Stage::Request, UnusableUserName);
  request.password = Platform::Utf16ToUtf8(Text(password));
  request.uri = ShareUri(path->server, path->share, UserInfo(request.identity));
  request.path = std::move(*path);
  return request;
}

}  // namespace LinuxNet
