// Names that GVfs, its URIs or the SMB library would read as something
// else: each reaches only what is written, or is refused before anything
// is asked.
#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

class GvfsHostileNames : public GvfsSession {};

TEST_F(GvfsHostileNames, HostileHostsReachOnlyWhatIsWritten) {
  // alice's own password each time: reaching her share on 127.0.0.1:445 or
  // :4445 by any other reading of the text would connect.
  struct Case {
    std::string host;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{{"\\\\alice@127.0.0.1\\docs", Unspecified53},
                                         {"\\\\bob@127.0.0.1\\docs", Unspecified53},
                                         {"\\\\127.0.0.1:4445\\docs", Unspecified53},
                                         {"\\\\127.0.0.1:445\\docs", Unspecified53},
                                         {"\\\\127.0.0.1%2Fdocs\\docs", Unspecified53},
                                         {"\\\\127.0.0.1\\docs?x", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\docs#y", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\do%63s", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\docs%2Fsub", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\docs/sub", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\docs;x", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\ docs", "ERROR_BAD_NET_NAME"},
                                         {"\\\\127.0.0.1\\..", "ERROR_BAD_NET_NAME"},
                                         {"\\\\..\\docs", Unspecified53}}) {
    Outcome outcome = Condivo({"-c", c.host, "alice", alice});
    EXPECT_EQ(outcome.out, Line(c.line)) << c.host;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(NoShareMounted()) << c.host;
  }
  // Blanks and non-ASCII letters are carried through to the share that has them.
  for (const std::string share : {"my docs", "caff\xC3\xA8"}) {
    Outcome outcome = Condivo({"-c", "\\\\127.0.0.1\\" + share, "alice", alice});
    EXPECT_EQ(outcome.out, Line("Connesso a  \"\\\\127.0.0.1\\" + share + "\"")) << share;
    EXPECT_NE(Mounts().find(share + " on 127.0.0.1"), std::string::npos) << Mounts();
  }
  EXPECT_NE(List("smb://alice@127.0.0.1/my%20docs").out.find("note.txt"), std::string::npos);
  EXPECT_NE(List("smb://alice@127.0.0.1/caff%C3%A8").out.find("menu.txt"), std::string::npos);
}

// A request that is asked goes to gvfsd, a backend and the server; one
// refused before asks nothing, so it answers the same with no session bus
// at all, where one that is asked would be ERROR_NO_NETWORK.
TEST_F(GvfsHostileNames, NamesGvfsOrTheSmbLibraryWouldReadSpeciallyAreRefusedBeforeTheyAreAsked) {
  auto timed = [&](const std::vector<std::string>& arguments) {
    auto start = Clock::now();
    Outcome outcome = Condivo(arguments);
    return std::pair(outcome, Since(start));
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{{{"-c", "\\\\127.0.0.1#20\\docs", "alice", alice}, Unspecified53},
                                         {{"-c", "\\\\127.0.0.1#00\\docs", "alice", alice}, Unspecified53},
                                         {{"-c", "\\\\127.0.0.1;x\\docs", "alice", alice}, Unspecified53},
                                         {{"-c", "\\\\127.0.0.1 \\docs", "alice", alice}, Unspecified53},
                                         {{"-c", "\\\\127.0.0.1\xff\\docs", "alice", alice}, Unspecified53},
                                         {{"-c",
                                           "\\\\127.0.0.1\\do\xff"
                                           "cs",
                                           "alice", alice},
                                          "ERROR_BAD_NET_NAME"},
                                         {{"-c", Docs,
                                           "ali\xff"
                                           "ce",
                                           alice},
                                          "ERROR_LOGON_FAILURE"},
                                         {{"-c", Docs, "WORK\xff\\alice", alice}, "ERROR_LOGON_FAILURE"},
                                         {{"-c", Docs, "alice@WORK\xff", alice}, "ERROR_LOGON_FAILURE"}}) {
    auto [outcome, took] = timed(c.arguments);
    EXPECT_EQ(outcome.out, Line(c.line)) << c.arguments[1] << " " << c.arguments[2];
    EXPECT_EQ(outcome.status, 0);
    std::cout << c.arguments[1] << " " << c.arguments[2] << ": " << took.count() << " ms\n";
    Outcome unasked = Condivo(c.arguments, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Services() + "/no-such-bus"}});
    EXPECT_EQ(unasked.out, Line(c.line)) << c.arguments[1] << " " << c.arguments[2] << ", no bus";
    EXPECT_TRUE(NoShareMounted()) << Mounts();
  }
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1#20\\docs"}).out,
            Line("Non c'era connessione presente per \\\\127.0.0.1#20\\docs"));
}

}  // namespace
