// The layer's three calls in this process, over the private session, with
// a session object of the test's own as a run has one: the codes of
// requests no share can answer, attributes, a forced disconnect.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "GvfsTest.h"
#include "NetCalls.h"
#include "Session.h"
#include "Win32Api.h"

using namespace GvfsTest;

namespace {

// Fixture that calls the connection layer directly inside the test process, each call passing the
// fixture's own session object, so the codes seen are the layer's own and not a program's printed
// messages.
class GvfsWin32Calls : public GvfsSession {
 protected:
  // Forwards to LinuxNet::AddConnection with the password before the user, the order that call
  // takes, and returns its code unchanged.
  DWORD Add(NETRESOURCEW* resource, const char16_t* password, const char16_t* user) {
    return LinuxNet::AddConnection(run, resource, password, user);
  }
  DWORD Cancel(const char16_t* name, bool force) { return LinuxNet::CancelConnection(run, name, force); }
  DWORD Attributes(const char16_t* name) { return LinuxNet::FileAttributes(run, name); }

  // One session for the whole test, shared by Add, Cancel and Attributes, so a connection made by
  // one call is what the later calls see.
  LinuxNet::Session run;
};

TEST_F(GvfsWin32Calls, RequestsNoShareCanAnswerGetTheirWindowsCodes) {
  struct Case {
    DWORD type;
    std::u16string local, remote;
    DWORD result;
  };
  for (const Case& c : std::vector<Case>{{RESOURCETYPE_DISK, u"Z:", u"\\\\127.0.0.1\\docs", 1200},
                                         {2, u"", u"\\\\127.0.0.1\\docs", 66},
                                         {RESOURCETYPE_DISK, u"", u"\\\\127.0.0.1\\docs\\sub", 67},
                                         {RESOURCETYPE_DISK, u"", u"\\\\127.0.0.1\\", 67},
                                         {RESOURCETYPE_DISK, u"", u"", 67},
                                         {RESOURCETYPE_DISK, u"", u"\\\\\\docs", 53},
                                         {RESOURCETYPE_ANY, u"", u"\\\\127.0.0.1\\docs", 0}}) {
    // Own copies, so the resource's name pointers stay valid through the Add call that reads them.
    std::u16string local = c.local, remote = c.remote, password = u"s3cret", user = u"alice";
    NETRESOURCEW resource{};
    resource.dwType = c.type;
    resource.lpLocalName = local.data();
    resource.lpRemoteName = remote.data();
    // The failure message narrows each char16_t to a char, which is enough for these ASCII names.
    EXPECT_EQ(Add(&resource, password.c_str(), user.c_str()), c.result) << std::string(remote.begin(), remote.end());
  }
  EXPECT_EQ(Add(nullptr, u"", u""), 87u);
  // Not one of these names is a connected share, so each gets 2250; the connection the
  // RESOURCETYPE_ANY case made is still there afterwards for the next line.
  for (std::u16string name : {u"Z:", u"\\\\127.0.0.1\\docs\\", u"\\\\127.0.0.1", u""})
    EXPECT_EQ(Cancel(name.c_str(), false), 2250u);
  // Returns 0 only because the RESOURCETYPE_ANY case above left the share connected; this call
  // also leaves the fixture with nothing mounted.
  EXPECT_EQ(Cancel(u"\\\\127.0.0.1\\docs", false), 0u);
}

// Attributes answers only from mounts that already exist: before the connect, a reachable and an
// unreachable server both give INVALID_FILE_ATTRIBUTES, and NoShareMounted shows neither query
// mounted anything.
TEST_F(GvfsWin32Calls, AttributesNeverMountAndFollowTheMount) {
  // Never longer than the query's own bound of 3 s, with room for a loaded
  // machine and the sanitizer build; how fast it is is the benchmark's.
  auto timed = [this](const std::u16string& path) {
    auto start = std::chrono::steady_clock::now();
    DWORD attributes = Attributes(path.c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    return attributes;
  };
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(timed(u"\\\\127.0.0.9\\docs"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(NoShareMounted());
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).status, 0);
  // A mount made through Condivo is found by the session's query: the share name matches without
  // case, a trailing backslash and ".." segments resolve, and a share that is not mounted stays
  // invalid.
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\DOCS\\sub\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs\\sub\\..\\..\\sub"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs\\hello.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\public"), INVALID_FILE_ATTRIBUTES);
  // Plain local paths are answered by the file system directly.
  EXPECT_EQ(timed(u"/tmp"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(timed(u"/no/such/path"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(GvfsWin32Calls, ForceDisconnectsABusyShare) {
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).out, Line("Connesso a  \"\\\\127.0.0.1\\docs\""));
  std::string file = FusePath("smb-share:server=127.0.0.1,share=docs,user=alice") + "/hello.txt";
  // A file held open through the FUSE mount keeps the share busy until the close below.
  int held = OpenThroughFuse(file);
  ASSERT_GE(held, 0) << file << ": " << std::strerror(errno);
  std::u16string name = u"\\\\127.0.0.1\\docs";
  // Without force the busy share is refused with 2401 and stays connected; with force it is
  // disconnected while the file is still open.
  EXPECT_EQ(Cancel(name.c_str(), false), 2401u);
  EXPECT_EQ(Cancel(name.c_str(), true), 0u);
  // The descriptor is closed only after the forced disconnect, so the check that nothing is left
  // mounted follows a disconnect made while the share was busy.
  close(held);
  EXPECT_TRUE(NoShareMounted());
}

}  // namespace
