/*
 * Tests ReadShareRequest: a NETRESOURCEW with password and user either is refused with a Win32
 * error code or yields a ShareRequest with an smb URI, identity, password and share path.
 */
#include <gtest/gtest.h>

#include "ShareRequest.h"

using namespace LinuxNet;

namespace {

RequestReading Read(std::u16string remote, std::u16string user = u"alice", DWORD type = RESOURCETYPE_DISK,
                    std::u16string local = u"") {
  NETRESOURCEW resource{};
  resource.dwType = type;
  // The names point into the helper's own strings, which outlive the call.
  resource.lpLocalName = local.data();
  resource.lpRemoteName = remote.data();
  return ReadShareRequest(&resource, u"pw", user.c_str(), "login");
}

TEST(ReadShareRequest, RefusesBeforeAnythingIsAskedWithTheCodeOfEach) {
  struct Case {
    std::u16string remote;
    DWORD result;
  };
  // IPC$ in either case, non-ASCII letters in the share or host, a path below the share, a
  // #-suffix on the host and no leading backslashes are each refused with the code listed.
  for (const Case& c : std::vector<Case>{{u"\\\\127.0.0.1\\IPC$", ERROR_BAD_DEV_TYPE},
                                         {u"\\\\127.0.0.1\\ipc$", ERROR_BAD_DEV_TYPE},
                                         {u"\\\\127.0.0.1\\doc\u212A", ERROR_BAD_NET_NAME},
                                         {u"\\\\127.0.0.1\\doc\u017F", ERROR_BAD_NET_NAME},
                                         {u"\\\\127.0.0.\uFF11\\docs", ERROR_BAD_NETPATH},
                                         {u"\\\\127.0.0.1\\docs\\sub", ERROR_BAD_NET_NAME},
                                         {u"\\\\127.0.0.1#20\\docs", ERROR_BAD_NETPATH},
                                         {u"127.0.0.1\\docs", ERROR_BAD_NET_NAME}}) {
    auto read = Read(c.remote);
    ASSERT_TRUE(read.IsRefused()) << std::string(c.remote.begin(), c.remote.end());
    EXPECT_EQ(read.Refusal(), c.result);
  }
  // Type 2, a printer, is refused as a bad device type; a local name Z: is refused as a bad
  // device.
  EXPECT_EQ(Read(u"\\\\127.0.0.1\\docs", u"alice", 2).Refusal(), static_cast<DWORD>(ERROR_BAD_DEV_TYPE));
  EXPECT_EQ(Read(u"\\\\127.0.0.1\\docs", u"alice", RESOURCETYPE_DISK, u"Z:").Refusal(),
            static_cast<DWORD>(ERROR_BAD_DEVICE));
  EXPECT_EQ(ReadShareRequest(nullptr, u"", u"", "login").Refusal(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ReadShareRequest, AnAcceptedRequestCarriesItsEscapedAddressAndWhoConnects) {
  auto read = Read(u"\\\\127.0.0.1\\my docs", u"OTHER\\alice");
  ASSERT_FALSE(read.IsRefused());
  const ShareRequest& request = read.Request();
  EXPECT_EQ(request.uri, "smb://OTHER;alice@127.0.0.1/my%20docs");
  EXPECT_EQ(request.identity.domain, "OTHER");
  EXPECT_EQ(request.password, "pw");
  EXPECT_EQ(request.path.share, "my docs");
}

}  // namespace
