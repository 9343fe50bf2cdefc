/*
 * Tests the share helpers: counting a character, reducing a path to its share root, and
 * connecting, disconnecting and probing against the recording fake. The fixture resets the fake
 * before each test, and each test then checks the arguments the fake recorded and the result codes
 * it answered.
 */
#include <gtest/gtest.h>

#include "FunzioniBase.h"
#include "RecordingWin32Net.h"

using namespace FunzioniBase;
namespace fake = RecordingWin32Net;

namespace {

class ShareConnections : public testing::Test {
 protected:
  // Clears the recorded calls and the canned answers.
  void SetUp() override { fake::Reset(); }
};

TEST(CountChar, CountsEqualCodeUnits) {
  // Code units are compared exactly: matching is case-sensitive, and each surrogate half is a unit
  // of its own.
  EXPECT_EQ(CountChar(u"", u'\\'), 0u);
  EXPECT_EQ(CountChar(u"\\\\server\\share", u'\\'), 3u);
  EXPECT_EQ(CountChar(u"aAa", u'a'), 2u);
  EXPECT_EQ(CountChar(u"\xD83D\xDE00", u'\xDE00'), 1u);
}

TEST(ShareRoot, ReducesUncPathsToServerAndShare) {
  struct Case {
    std::u16string path, root;
  };
  // Only a text starting with two backslashes has a root: the part before the fourth backslash, or
  // the whole text when there are fewer. For example, \\server\\share\dir stops before its fourth
  // backslash and gives \\server\; anything else gives an empty text.
  for (const Case& c : std::vector<Case>{{u"", u""},
                                         {u"\\", u""},
                                         {u"server\\share", u""},
                                         {u"C:\\dir\\sub", u""},
                                         {u"/\\server\\share", u""},
                                         {u"\\\\", u"\\\\"},
                                         {u"\\\\server", u"\\\\server"},
                                         {u"\\\\server\\share", u"\\\\server\\share"},
                                         {u"\\\\server\\share\\", u"\\\\server\\share"},
                                         {u"\\\\server\\share\\dir", u"\\\\server\\share"},
                                         {u"\\\\server\\share\\a\\b\\c", u"\\\\server\\share"},
                                         // Odd forms still come to an end.
                                         {u"\\\\server\\\\share\\dir", u"\\\\server\\"},
                                         {u"\\\\\\\\\\\\", u"\\\\\\"},
                                         {u"\\\\server\\share\\C:\\x", u"\\\\server\\share"},
                                         {u"\\\\server\\share\\C:", u"\\\\server\\share"},
                                         {u"\\\\server\\share\\\\\\", u"\\\\server\\share"}})
    EXPECT_EQ(ShareRoot(c.path), c.root);
}

TEST_F(ShareConnections, ConnectHandsTheServiceAClearedDiskRecordForTheShareRoot) {
  fake::answers.addConnection = 0;
  // Silent mode with an empty local name; the typed path goes deeper than the share.
  EXPECT_EQ(ConnectShare(nullptr, u"", u"\\\\srv\\docs\\dir\\sub", u"alice", u"s3cret", true), 0);
  const auto& call = fake::lastAdd;
  ASSERT_EQ(call.count, 1);
  EXPECT_EQ(call.owner, nullptr);
  ASSERT_TRUE(call.resourceGiven);
  // Every field of the record is zero except the disk type and the remote name, and the comment
  // and provider are recorded as absent.
  EXPECT_EQ(call.scope, 0u);
  EXPECT_EQ(call.type, RESOURCETYPE_DISK);
  EXPECT_EQ(call.displayType, 0u);
  EXPECT_EQ(call.usage, 0u);
  EXPECT_EQ(call.localName, u"");
  EXPECT_EQ(call.remoteName, u"\\\\srv\\docs");
  EXPECT_EQ(call.comment, std::nullopt);
  EXPECT_EQ(call.provider, std::nullopt);
  EXPECT_EQ(call.password, u"s3cret");
  EXPECT_EQ(call.userName, u"alice");
}

TEST_F(ShareConnections, ConnectPassesEmptyTextsNeverNullPointers) {
  // A non-UNC path reduces to an empty root, which still arrives as empty text.
  ConnectShare(nullptr, u"", u"not a unc path", u"", u"", true);
  EXPECT_EQ(fake::lastAdd.localName, u"");
  EXPECT_EQ(fake::lastAdd.remoteName, u"");
  EXPECT_EQ(fake::lastAdd.userName, u"");
  EXPECT_EQ(fake::lastAdd.password, u"");
}

TEST_F(ShareConnections, ConnectFlagsAreZeroWhenSilentAndInteractiveOtherwise) {
  // The local name is passed through as given.
  ConnectShare(nullptr, u"Z:", u"\\\\s\\x", u"u", u"p", true);
  EXPECT_EQ(fake::lastAdd.flags, 0u);
  EXPECT_EQ(fake::lastAdd.localName, u"Z:");
  ConnectShare(nullptr, u"", u"\\\\s\\x", u"u", u"p", false);
  EXPECT_EQ(fake::lastAdd.flags, CONNECT_INTERACTIVE);
  EXPECT_EQ(CONNECT_INTERACTIVE, 8u);
}

TEST_F(ShareConnections, ResultCodesComeBackUnchanged) {
  // Each code, 0xFFFFFFFF included, comes back from both calls as it was answered.
  for (DWORD code : {0u, 67u, 1219u, 1326u, 0xFFFFFFFFu}) {
    fake::answers.addConnection = code;
    fake::answers.cancelConnection = code;
    EXPECT_EQ(ConnectShare(nullptr, u"", u"\\\\s\\x", u"", u"", true), static_cast<ResultCode>(code));
    EXPECT_EQ(DisconnectShare(u"\\\\s\\x", false, true), static_cast<ResultCode>(code));
  }
  // The fake still answers 0xFFFFFFFF from the last round of the loop.
  EXPECT_EQ(DisconnectShare(u"x", false, true), -1);
}

TEST_F(ShareConnections, DisconnectPassesTheNameUnreducedWithProfileAndForceFlags) {
  struct Case {
    bool force, updateProfile;
    DWORD flags;
    BOOL forced;
  };
  // updateProfile sets flag 1 and force sets TRUE; the two are independent, and the name is never
  // reduced to its root.
  for (const Case& c : std::vector<Case>{
           {false, true, 1, FALSE}, {false, false, 0, FALSE}, {true, true, 1, TRUE}, {true, false, 0, TRUE}}) {
    DisconnectShare(u"\\\\srv\\docs\\dir", c.force, c.updateProfile);
    EXPECT_EQ(fake::lastCancel.name, u"\\\\srv\\docs\\dir");
    EXPECT_EQ(fake::lastCancel.flags, c.flags);
    EXPECT_EQ(fake::lastCancel.force, c.forced);
  }
  DisconnectShare(u"", false, true);
  EXPECT_EQ(fake::lastCancel.name, u"");
}

TEST_F(ShareConnections, ConnectionExistsOnlyForReadableDirectories) {
  struct Case {
    DWORD attributes;
    bool exists;
  };
  // Only the directory bit 0x10 counts: 0x410 contains it, while 0x20 and 0 do not, and
  // INVALID_FILE_ATTRIBUTES counts as unreachable.
  for (const Case& c : std::vector<Case>{{INVALID_FILE_ATTRIBUTES, false},
                                         {FILE_ATTRIBUTE_DIRECTORY, true},
                                         {0x410, true},
                                         {0x20, false},
                                         {0, false}}) {
    fake::answers.fileAttributes = c.attributes;
    EXPECT_EQ(ConnectionExists(u"\\\\srv\\docs\\dir"), c.exists) << c.attributes;
    EXPECT_EQ(fake::lastAttributes.fileName, u"\\\\srv\\docs\\dir");
  }
}

}  // namespace
