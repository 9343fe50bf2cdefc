// Names reach exactly the share written: a character that is not ASCII but
// folds, maps or normalises into ASCII on the way (as GVfs and servers
// fold names) is refused before anything is asked, and a -d of such a name
// never unmounts the share it looks like.
#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

Environment NoBus() { return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Services() + "/no-such-bus"}}; }

class GvfsNames : public GvfsSession {};

const std::string Kelvin = "\xE2\x84\xAA";        // U+212A KELVIN SIGN, folds to k
const std::string LongS = "\xC5\xBF";             // U+017F LATIN SMALL LETTER LONG S, folds to s
const std::string DottedI = "\xC4\xB0";           // U+0130, folds to i + a combining dot
const std::string DotlessI = "\xC4\xB1";          // U+0131, upper case I
const std::string FullwidthS = "\xEF\xBD\x93";    // U+FF53, compatibility form s
const std::string FullwidthOne = "\xEF\xBC\x91";  // U+FF11, compatibility form 1

TEST_F(GvfsNames, LookAlikesOfAnotherShareOrServerAreRefusedAndMountNothing) {
  struct Case {
    std::string host, line;
  };
  for (const Case& c : std::vector<Case>{{"\\\\127.0.0.1\\doc" + Kelvin, "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\doc" + LongS, "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\doc" + FullwidthS, "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\" + DottedI + "pc$", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\publ" + DotlessI + "c", "ERROR_BAD_NET_NAME"},
                                         {"\\\\" + FullwidthOne + "27.0.0.1\\docs", Unspecified53}}) {
    auto start = Clock::now();
    Outcome outcome = Condivo({"-c", c.host, "alice", alice});
    milliseconds took = Since(start);
    std::cout << c.host << ": " << outcome.out << " after " << took.count() << " ms\n";
    EXPECT_EQ(outcome.out, Line(c.line)) << c.host;
    EXPECT_EQ(outcome.status, 0);
    // Refused before anything is asked: with no session bus, the same line.
    EXPECT_EQ(Condivo({"-c", c.host, "alice", alice}, NoBus()).out, Line(c.line)) << c.host << ", no bus";
    EXPECT_TRUE(NoShareMounted()) << c.host << "\n" << Mounts();
  }
}

TEST_F(GvfsNames, ADisconnectOfALookAlikeLeavesTheRealShareMounted) {
  const std::string dock = "\\\\127.0.0.1\\dock", docs = Docs;
  ASSERT_EQ(Condivo({"-c", dock, "alice", alice}).out, Line("Connesso a  \"" + dock + "\""));
  ASSERT_EQ(Condivo({"-c", docs, "alice", alice}).out, Line("Connesso a  \"" + docs + "\""));
  for (const std::string& lookalike : {"\\\\127.0.0.1\\doc" + Kelvin, "\\\\127.0.0.1\\doc" + LongS}) {
    Outcome outcome = Condivo({"-d", lookalike});
    EXPECT_EQ(outcome.out, Line("Non c'era connessione presente per " + lookalike));
  }
  EXPECT_EQ(List("smb://alice@127.0.0.1/dock").status, 0) << "dock must stay mounted";
  EXPECT_EQ(List("smb://alice@127.0.0.1/docs").status, 0) << "docs must stay mounted";
  // The names as written still disconnect, in any case.
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1\\DOCK"}).out, Line("Disconnesso da  \\\\127.0.0.1\\DOCK"));
}

}  // namespace
