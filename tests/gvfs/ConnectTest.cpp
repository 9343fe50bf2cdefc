// condivo -c and -d as processes in the private session: connecting,
// listing, reconnecting, disconnecting, the lines failures print, users,
// open files, and runs of one session at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "Bounds.h"
#include "GvfsTest.h"
#include "SystemErrorText.h"
#include "TestFolder.h"

using namespace GvfsTest;

namespace {

class GvfsConnect : public GvfsSession {};

TEST_F(GvfsConnect, ConnectListReconnectDisconnectTwice) {
  Outcome connect = Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice});
  EXPECT_EQ(connect.out, Line("Connesso a  \"\\\\127.0.0.1\\docs\""));
  EXPECT_EQ(connect.status, 0);
  EXPECT_EQ(connect.err, "");

  // The connection outlives the run, and nothing of ours runs on.
  Outcome list = List("smb://alice@127.0.0.1/docs");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("hello.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("sub"), std::string::npos) << list.out;
  EXPECT_EQ(RunningCommandLines(), std::vector<std::string>{});

  Outcome again = Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice});
  EXPECT_EQ(again.out, Line("Connessione \"\\\\127.0.0.1\\docs\" gia' esistente."));
  EXPECT_EQ(again.status, 0);

  Outcome disconnect = Condivo({"-d", "\\\\127.0.0.1\\docs"});
  EXPECT_EQ(disconnect.out, Line("Disconnesso da  \\\\127.0.0.1\\docs"));
  EXPECT_EQ(disconnect.status, 0);
  EXPECT_TRUE(NoShareMounted()) << Mounts();

  Outcome twice = Condivo({"-d", "\\\\127.0.0.1\\docs"});
  EXPECT_EQ(twice.out, Line("Non c'era connessione presente per \\\\127.0.0.1\\docs"));
  EXPECT_EQ(twice.status, 0);
}

// "Connesso a" means the folder answers: a script's next command can read
// from it, as on Windows when the call returns. Each round's own unmount
// is checked, so a round it spoils says so instead of miscounting.
TEST_F(GvfsConnect, TheFolderAnswersOnceConnectedIsPrinted) {
  const std::string script = R"(
    condivo=$1 encoded=$2 file=$3
    start=$(date +%s%N)
    said=$("$condivo" -c '\\127.0.0.1\docs' alice "$encoded")
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    if cat "$file" >/dev/null 2>&1; then echo "ok after $took ms: $said"; else echo "EIO after $took ms: $said"; fi
  )";
  const std::string file = FusePath("smb-share:server=127.0.0.1,share=docs,user=alice") + "/hello.txt";
  for (int round = 1; round <= 8; ++round) {
    Outcome run = Spawn({"/bin/bash", "-c", script, "bash", Program(), alice, file});
    std::cout << "round " << round << ": " << run.out;
    EXPECT_EQ(run.out.rfind("ok after", 0), 0u) << "round " << round << ": " << run.out << run.err;
    EXPECT_NE(run.out.find(": Connesso a"), std::string::npos) << "round " << round << ": " << run.out;
    Outcome down = UnmountWithin("smb://alice@127.0.0.1/docs");
    ASSERT_EQ(down.status, 0) << "round " << round << "'s own unmount still failed after " << UnmountBound.count()
                              << " s: " << down.err;
  }
}

// The folder's path is handed to the probe as gvfsd records it: with a
// blank escaped as %20, with bytes beyond ASCII, with ',' '=' and ':' in
// every one. Each answers before "Connesso a", so the next command reads.
TEST_F(GvfsConnect, TheFolderOfEveryShareNameAnswersOnceConnectedIsPrinted) {
  struct Case {
    std::string share, mountName, file;
  };
  for (const Case& c : {Case{"docs", "docs", "hello.txt"}, Case{"my docs", "my%20docs", "note.txt"},
                        Case{"caff\xc3\xa8", "caff\xc3\xa8", "menu.txt"}}) {
    const std::string unc = "\\\\127.0.0.1\\" + c.share;
    Outcome connect = Condivo({"-c", unc, "alice", alice});
    Outcome next =
        Spawn({"/bin/cat", FusePath("smb-share:server=127.0.0.1,share=" + c.mountName + ",user=alice") + "/" + c.file});
    EXPECT_EQ(connect.out, Line("Connesso a  \"" + unc + "\"")) << c.share;
    EXPECT_EQ(next.status, 0) << c.share << ": " << next.err;
    EXPECT_FALSE(next.out.empty()) << c.share;
    UnmountAll();
  }
}

// Right after a share is taken down, the kernel still holds its folder in
// the FUSE view for a second, and gvfsd-fuse answers ENOENT for every name
// below a mount it has no record of: so is the share's answer to a name it
// does not hold. Here the view never learns of the new mount (the thread
// that follows the session's mounts held): the folder does not answer, so
// the run waits out its bound before it says it is connected.
TEST_F(GvfsConnect, AFolderTheViewHasNoRecordOfIsWaitedForThoughTheKernelHoldsIt) {
  const std::string name = "smb-share:server=127.0.0.1,share=docs,user=alice";
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
  int file = OpenThroughFuse(FusePath(name) + "/hello.txt");
  ASSERT_GE(file, 0);
  close(file);
  Outcome down = UnmountWithin("smb://alice@127.0.0.1/docs");
  ASSERT_EQ(down.status, 0) << "the set-up's unmount failed for " << UnmountBound.count() << " s: " << down.err;
  ASSERT_TRUE(WaitUntil([&] { return !ViewLists(name); })) << "the view keeps the mount taken down";

  Clock::time_point start = Clock::now();
  milliseconds took{};
  Outcome connect;
  {
    HeldThread following(FuseView(), "gvfs-fuse-sub");
    ASSERT_GT(following.tid, 0) << "gvfsd-fuse's thread that follows the mounts";
    connect = Condivo({"-c", Docs, "alice", alice});
    took = Since(start);
    EXPECT_FALSE(ViewLists(name)) << "the view learnt of the mount while held";
  }
  EXPECT_EQ(connect.out, Line("Connesso a  \"" + Docs + "\""));
  EXPECT_EQ(connect.status, 0);
  EXPECT_GE(took, LinuxNet::Bounds::FolderAnswers);
  // Let go, the view learns of it, and the folder answers.
  int again = OpenThroughFuse(FusePath(name) + "/hello.txt");
  EXPECT_GE(again, 0);
  if (again >= 0) close(again);
}

// The program and its layer copied without condivo-folder-probe: an
// install that lacks a part of its own, not a state of the network. The
// run fails with one line and status 1, and takes its mount down.
TEST_F(GvfsConnect, AMissingFolderProbeIsTheRunsFailureAndLeavesNoMount) {
  std::string folder = ProcessTest::MakeTestFolder();
  std::string layer = std::filesystem::path(Program()).parent_path() / "libcondivo-net.so";
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(Program()).parent_path() / "condivo-folder-probe"))
      << "the build's probe is missing: nothing to leave out";
  std::filesystem::copy_file(Program(), folder + "/condivo");
  std::filesystem::copy_file(layer, folder + "/libcondivo-net.so");
  Outcome run = Spawn({folder + "/condivo", "-c", Docs, "alice", alice});
  ProcessTest::RemoveTestFolder(folder);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Network layer failed: " + TestSupport::SystemErrorText(ENOENT) + "\r\n");
  EXPECT_TRUE(NoShareMounted()) << Mounts();
}

TEST_F(GvfsConnect, LongPathConnectsTheShareRootAndDisconnectsOnlyByIt) {
  Outcome connect = Condivo({"-c", "\\\\127.0.0.1\\docs\\sub", "alice", alice});
  EXPECT_EQ(connect.out, Line("Connesso a  \"\\\\127.0.0.1\\docs\\sub\""));
  EXPECT_NE(List("smb://alice@127.0.0.1/docs").out.find("hello.txt"), std::string::npos);

  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs\\sub", "alice", alice}).out,
            Line("Connessione \"\\\\127.0.0.1\\docs\\sub\" gia' esistente."));

  Outcome longer = Condivo({"-d", "\\\\127.0.0.1\\docs\\sub"});
  EXPECT_EQ(longer.out, Line("Non c'era connessione presente per \\\\127.0.0.1\\docs\\sub"));
  EXPECT_EQ(longer.status, 0);
  EXPECT_EQ(List("smb://alice@127.0.0.1/docs").status, 0) << "the mount must stay";

  // Server and share names compare without case, as on Windows.
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1\\DOCS"}).out, Line("Disconnesso da  \\\\127.0.0.1\\DOCS"));
  EXPECT_NE(List("smb://alice@127.0.0.1/docs").status, 0);
}

TEST_F(GvfsConnect, FailuresPrintTheirLineWithStatusZeroAndMountNothing) {
  std::string otherSettings = Spawn({OTHER_SETTINGS_ENCODER, "s3cret"}).out;
  otherSettings.pop_back();
  ASSERT_NE(otherSettings, alice);
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  for (const Case& c :
       std::vector<Case>{{{"-c", "\\\\127.0.0.1\\docs", "alice", Encode("wrong")}, "ERROR_LOGON_FAILURE"},
                         {{"-c", "\\\\127.0.0.1\\docs", "mallory", alice}, "ERROR_LOGON_FAILURE"},
                         {{"-c", "\\\\127.0.0.1\\docs", "alice", otherSettings}, "ERROR_LOGON_FAILURE"},
                         {{"-c", "\\\\127.0.0.1\\docs", "alice"}, "ERROR_LOGON_FAILURE"},
                         {{"-c", "\\\\127.0.0.1\\docs"}, "ERROR_LOGON_FAILURE"},  // anonymous, no guest here
                         {{"-c", "\\\\127.0.0.1\\nosuch", "alice", alice}, "ERROR_BAD_NET_NAME"},
                         {{"-c", "\\\\127.0.0.1", "alice", alice}, "ERROR_BAD_NET_NAME"},
                         {{"-c", "\\\\127.0.0.9\\docs", "alice", alice}, Unspecified53},
                         {{"-c", "\\\\nosuchhost\\docs", "alice", alice}, Unspecified53},
                         {{"-c", "", "alice", alice}, "Non e' stato indicato il nome host"},
                         {{"-c", "server\\docs", "alice", alice}, "ERROR_BAD_NET_NAME"}}) {
    Outcome outcome = Condivo(c.arguments);
    EXPECT_EQ(outcome.out, Line(c.line)) << c.arguments[1];
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(NoShareMounted()) << c.arguments[1];
  }
}

// The server's folder of dock unreadable (mode 000): the server takes
// alice's password and refuses the share's root. GVfs asks for the
// password again, as it does for a wrong one; what the server says tells
// the two apart.
TEST_F(GvfsConnect, AShareWhoseFolderTheServerCannotReadIsNotAWrongPassword) {
  struct ModeKept {
    std::string path;
    struct stat before {};
    explicit ModeKept(std::string folder) : path(std::move(folder)) { stat(path.c_str(), &before); }
    ~ModeKept() { chmod(path.c_str(), before.st_mode & 07777); }
  } dock(Services() + "/share/dock");
  ASSERT_EQ(chmod(dock.path.c_str(), 0), 0);
  struct Case {
    std::string user, password, line;
  } cases[] = {
      {"alice", alice, "ERROR_ACCESS_DENIED"},
      {"alice", Encode("wrong"), "ERROR_LOGON_FAILURE"},
      {"mallory", alice, "ERROR_LOGON_FAILURE"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Condivo({"-c", "\\\\127.0.0.1\\dock", c.user, c.password});
    EXPECT_EQ(outcome.out, Line(c.line)) << c.user << " " << c.password;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(NoShareMounted());
  }
}

TEST_F(GvfsConnect, NoSessionBusOrNoGvfsIsNoNetwork) {
  Environment noBus = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Services() + "/no-such-bus"}};
  for (const char* command : {"-c", "-d"}) {
    Outcome outcome = Condivo({command, "\\\\127.0.0.1\\docs", "alice", alice}, noBus);
    EXPECT_EQ(outcome.out, Line("ERROR_NO_NETWORK")) << command;
    EXPECT_EQ(outcome.status, 0);
  }
  // A bus of its own whose only service folder is empty: no gvfsd to start.
  Outcome noGvfs = Spawn({"/usr/bin/dbus-run-session", "--config-file=" + Services() + "/dbus/empty-services.conf",
                          "--", Program(), "-c", "\\\\127.0.0.1\\docs", "alice", alice});
  EXPECT_EQ(noGvfs.out, Line("ERROR_NO_NETWORK"));
  EXPECT_EQ(noGvfs.status, 0);
  EXPECT_TRUE(NoShareMounted());
}

TEST_F(GvfsConnect, BusyShareStaysMountedUntilItsFilesAreClosed) {
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).out, Line("Connesso a  \"\\\\127.0.0.1\\docs\""));
  std::string file = FusePath("smb-share:server=127.0.0.1,share=docs,user=alice") + "/hello.txt";
  int held = OpenThroughFuse(file);
  ASSERT_GE(held, 0) << file;
  char first;
  ASSERT_EQ(read(held, &first, 1), 1);

  Outcome busy = Condivo({"-d", "\\\\127.0.0.1\\docs"});
  EXPECT_EQ(busy.out, Line("ERROR_OPEN_FILES"));
  EXPECT_EQ(busy.status, 0);
  EXPECT_EQ(List("smb://alice@127.0.0.1/docs").status, 0) << "the mount must stay";

  close(held);
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1\\docs"}).out, Line("Disconnesso da  \\\\127.0.0.1\\docs"));
}

TEST_F(GvfsConnect, OneUserPerServerAsOnWindows) {
  std::string bob = Encode("b0bpass");
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).status, 0);
  // The same share below a folder that is not there: the service is asked.
  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs\\missing", "bob", bob}).out,
            Line("Connessione \"\\\\127.0.0.1\\docs\\missing\" gia' presente."));
  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\public"}).out, Line("Connessione \"\\\\127.0.0.1\\public\" gia' presente."));
  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs\\missing", "ALICE", alice}).out,
            Line("Connesso a  \"\\\\127.0.0.1\\docs\\missing\""));
  EXPECT_EQ(Mounts().find("user=bob"), std::string::npos);
}

TEST_F(GvfsConnect, UserNameFormsAndAnonymous) {
  struct Case {
    std::vector<std::string> arguments;
    std::string listed;
  };
  for (const Case& c : std::vector<Case>{
           {{"-c", "\\\\127.0.0.1\\docs", "WORKGROUP\\alice", alice}, "smb://WORKGROUP;alice@127.0.0.1/docs"},
           {{"-c", "\\\\127.0.0.1\\docs", "alice@WORKGROUP", alice}, "smb://WORKGROUP;alice@127.0.0.1/docs"},
           {{"-c", "\\\\127.0.0.1\\public"}, "smb://127.0.0.1/public"}}) {
    EXPECT_EQ(Condivo(c.arguments).out, Line("Connesso a  \"" + c.arguments[1] + "\"")) << c.arguments.size();
    EXPECT_EQ(List(c.listed).status, 0) << c.listed;
    EXPECT_EQ(Condivo({"-d", c.arguments[1]}).out, Line("Disconnesso da  " + c.arguments[1]));
  }
}

TEST_F(GvfsConnect, ParallelRunsOfOneSessionTakeTurns) {
  std::string bob = Encode("b0bpass");
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  const std::string present = Line("Connessione \"" + Docs + "\" gia' presente.");
  // The second run's first look (GetFileAttributesW) comes before the
  // first run's mount is there ("gia' presente", once it has the server's
  // lock) or after it ("gia' esistente"): both keep it off the server.
  const std::string existing = Line("Connessione \"" + Docs + "\" gia' esistente.");
  for (int round = 0; round < 8; ++round) {
    std::vector<Outcome> both = InParallel({{"-c", Docs, "alice", alice}, {"-c", Docs, "bob", bob}});
    EXPECT_EQ(Count(both, connected), 1u) << both[0].out << both[1].out;
    EXPECT_EQ(Count(both, present) + Count(both, existing), 1u) << both[0].out << both[1].out;
    UnmountAll();
  }
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, connected);
  auto start = Clock::now();
  std::vector<Outcome> all = InParallel(std::vector<std::vector<std::string>>(20, {"-d", Docs}));
  std::cout << "20 parallel -d: " << Since(start).count() << " ms\n";
  EXPECT_EQ(Count(all, Line("Disconnesso da  " + Docs)), 1u);
  EXPECT_EQ(Count(all, Line("Non c'era connessione presente per " + Docs)), 19u);
  for (const Outcome& outcome : all) EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(NoShareMounted());
}

TEST_F(GvfsConnect, AClosedStandardOutputIsReportedAsSuch) {
  for (std::vector<std::string> arguments : {std::vector<std::string>{"-c", Docs, "alice", alice}, {"-d", Docs}}) {
    std::vector<std::string> argv = {"/bin/bash", "-c", "exec >&-; exec \"$@\"", "bash", Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Outcome outcome = Spawn(argv);
    EXPECT_EQ(outcome.status, 1) << arguments[0];
    EXPECT_EQ(outcome.err, "Cannot write to standard output: " + TestSupport::SystemErrorText(EBADF) + "\r\n");
  }
  EXPECT_TRUE(NoShareMounted()) << "-c mounted and -d unmounted, both with no one to tell";
}

// In a session of its own: killing the private session's gvfsd would leave
// the tests after it a gvfsd and a FUSE view they did not start.
TEST_F(GvfsConnect, MountsThatOutliveGvfsdAreWaitedForByTheRunThatRestartsIt) {
  PrivateSession session;
  ASSERT_FALSE(session.address.empty());
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}, session.Changes()).out, Line("Connesso a  \"" + Docs + "\""));
  int gvfsd = session.Gvfsd();
  ASSERT_GT(gvfsd, 0);
  kill(gvfsd, SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return session.Gvfsd() <= 0; })) << "gvfsd did not go";
  auto start = Clock::now();
  Outcome disconnect = Condivo({"-d", Docs}, session.Changes());
  std::cout << "-d after gvfsd was killed: " << disconnect.out << " after " << Since(start).count() << " ms\n";
  EXPECT_EQ(disconnect.out, Line("Disconnesso da  " + Docs));
  EXPECT_TRUE(NoShareMounted(session.Changes())) << Mounts(session.Changes());
}

}  // namespace
