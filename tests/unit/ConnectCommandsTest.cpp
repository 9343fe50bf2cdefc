// The connect and disconnect commands over the recording fake: the line
// each outcome prints and what reaches the service.
#include <gtest/gtest.h>

#include "Condivo.h"
#include "PasswordText.h"
#include "RecordingWin32Net.h"

namespace fake = RecordingWin32Net;

namespace {

// ConnectCommand wipes the encoded text it is given: a copy of the literal.
std::u16string Connect(const std::u16string& host, const std::u16string& user, std::u16string encoded) {
  // Taking the encoded text by value means each call wipes a fresh copy, never the caller's
  // literal.
  return Condivo::ConnectCommand(host, user, encoded);
}

class ConnectCommands : public testing::Test {
 protected:
  // Clears the fake's recorded calls and canned answers before each test, so counts start at zero.
  void SetUp() override { fake::Reset(); }
};

TEST_F(ConnectCommands, EmptyHostIsReportedWithoutAskingTheService) {
  // An empty host fails before any call: neither the attribute query nor the add-connection call
  // is recorded.
  EXPECT_EQ(Connect(u"", u"alice", u"00ff"), u"Non e' stato indicato il nome host");
  EXPECT_EQ(fake::lastAttributes.count, 0);
  EXPECT_EQ(fake::lastAdd.count, 0);
}

TEST_F(ConnectCommands, AReachableDirectoryIsNotConnectedAgain) {
  // Attributes with the directory bit make the path count as already reachable, so no connection
  // is attempted.
  fake::answers.fileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  EXPECT_EQ(Connect(u"\\\\srv\\docs\\dir", u"alice", u""), u"Connessione \"\\\\srv\\docs\\dir\" gia' esistente.");
  EXPECT_EQ(fake::lastAttributes.fileName, u"\\\\srv\\docs\\dir");
  EXPECT_EQ(fake::lastAdd.count, 0);
}

// Seed 1 makes the encoding repeatable. The connection goes to the share root \\srv\docs, not the
// typed path, with no local name, flags 0 and no owner window. The double blank after "a" is part
// of the expected line.
TEST_F(ConnectCommands, ConnectsSilentlyToTheRootWithTheDecodedPassword) {
  Condivo::RandomSource random(1);
  std::u16string encoded = Condivo::EncodePassword(u"s3cret", random);
  EXPECT_EQ(Condivo::ConnectCommand(u"\\\\srv\\docs\\dir", u"alice", encoded), u"Connesso a  \"\\\\srv\\docs\\dir\"");
  EXPECT_EQ(encoded, u"") << "the encoded text is wiped once decoded";
  EXPECT_EQ(fake::lastAdd.remoteName, u"\\\\srv\\docs");
  EXPECT_EQ(fake::lastAdd.localName, u"");
  EXPECT_EQ(fake::lastAdd.userName, u"alice");
  EXPECT_EQ(fake::lastAdd.password, u"s3cret");
  EXPECT_EQ(fake::lastAdd.flags, 0u);
  EXPECT_EQ(fake::lastAdd.owner, nullptr);
}

TEST_F(ConnectCommands, AHostAloneGivesEmptyUserAndPassword) {
  // An empty user and an empty encoded text reach the service as empty strings.
  Connect(u"\\\\srv\\docs", u"", u"");
  EXPECT_EQ(fake::lastAdd.userName, u"");
  EXPECT_EQ(fake::lastAdd.password, u"");
}

TEST_F(ConnectCommands, EachConnectOutcomeIsOneLine) {
  struct Case {
    DWORD code;
    std::u16string line;
  };
  // Code 0 prints the success line and 1219 its own "already present" line; 2250 and 1326 print
  // their names, and an unlisted code such as 53 prints a generic line with the number in
  // parentheses.
  for (const Case& c : std::vector<Case>{{0, u"Connesso a  \"\\\\srv\\docs\""},
                                         {1219, u"Connessione \"\\\\srv\\docs\" gia' presente."},
                                         {2250, u"ERROR_NOT_CONNECTED"},
                                         {1326, u"ERROR_LOGON_FAILURE"},
                                         {53, u"Errore non specificato durante Condivo. (53)"}}) {
    fake::answers.addConnection = c.code;
    EXPECT_EQ(Connect(u"\\\\srv\\docs", u"alice", u""), c.line);
  }
}

TEST_F(ConnectCommands, DisconnectPassesThePathAsTypedAndUpdatesTheProfile) {
  struct Case {
    DWORD code;
    std::u16string line;
  };
  // Unlike connecting, disconnect gives 2250 its own line and prints 1219 by name.
  for (const Case& c : std::vector<Case>{{0, u"Disconnesso da  \\\\srv\\docs\\dir"},
                                         {2250, u"Non c'era connessione presente per \\\\srv\\docs\\dir"},
                                         {1219, u"ERROR_SESSION_CREDENTIAL_CONFLICT"},
                                         {2401, u"ERROR_OPEN_FILES"}}) {
    fake::answers.cancelConnection = c.code;
    EXPECT_EQ(Condivo::DisconnectCommand(u"\\\\srv\\docs\\dir"), c.line);
    // The path is not reduced to the share root, and the profile-update flag is always set without
    // force.
    EXPECT_EQ(fake::lastCancel.name, u"\\\\srv\\docs\\dir");
    EXPECT_EQ(fake::lastCancel.flags, CONNECT_UPDATE_PROFILE);
    EXPECT_EQ(fake::lastCancel.force, FALSE);
  }
}

TEST_F(ConnectCommands, DisconnectPassesAnEmptyNameOn) {
  // An empty name still reaches the service, and the line simply ends after "per ".
  fake::answers.cancelConnection = 2250;
  EXPECT_EQ(Condivo::DisconnectCommand(u""), u"Non c'era connessione presente per ");
  EXPECT_EQ(fake::lastCancel.name, u"");
}

}  // namespace
