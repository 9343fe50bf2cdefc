#include "FunzioniBase.h"

#include <algorithm>

#include "Win32Api.h"

namespace FunzioniBase {

std::size_t CountChar(const std::u16string& text, char16_t character) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), character));
}

std::u16string ShareRoot(const std::u16string& path) {
  std::u16string root = path.starts_with(u"\\\\") ? path : std::u16string();
  // Each pass drops at least one backslash, so every input comes to an end,
  // doubled backslashes and drive-like colons included.
  while (CountChar(root, u'\\') > 3) root.erase(root.rfind(u'\\'));
  return root;
}

ResultCode ConnectShare(WindowHandle owner, const std::u16string& localName, const std::u16string& remotePath,
                        const std::u16string& userName, const std::u16string& password, bool silent) {
  // The record takes writable texts; empty ones stay non-null, which asks
  // for no drive letter rather than for a default.
  std::u16string local = localName;
  std::u16string remote = ShareRoot(remotePath);
  NETRESOURCEW resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpLocalName = WideText(local);
  resource.lpRemoteName = WideText(remote);
  // An empty password means no password; a null one would ask for the
  // user's default credentials.
  DWORD flags = silent ? 0 : CONNECT_INTERACTIVE;
  return static_cast<ResultCode>(WNetAddConnection3W(owner, &resource, WideText(password), WideText(userName), flags));
}

ResultCode DisconnectShare(const std::u16string& name, bool force, bool updateProfile) {
  DWORD flags = updateProfile ? CONNECT_UPDATE_PROFILE : 0;
  return static_cast<ResultCode>(WNetCancelConnection2W(WideText(name), flags, force ? TRUE : FALSE));
}

bool ConnectionExists(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(WideText(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace FunzioniBase
