// Every wait has a bound: a session bus or gvfsd that never answers, a
// server that stalls in a mount or while mounted, a backend that never
// answers an unmount, another run that holds the session, a FUSE view that
// takes the look at a new share's folder and never answers it, or answers
// late.
#include <gio/gio.h>
#include <string.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "Bounds.h"
#include "GvfsTest.h"
#include "SessionLock.h"

using namespace GvfsTest;

namespace {

// gvfsd-fuse starting, or ending, and a stand-in view mounting.
constexpr seconds ViewStartBound{10};
// The run's own work after its wait for the folder (the server's lock let
// go, the process's end), on a loaded machine, sanitizers included.
constexpr seconds ReturnRoom{5};
// A run held by a look it cannot interrupt would never return: the test
// stops waiting for it after this, ends the view that holds it, and fails.
constexpr seconds HeldRunBound{60};

// One look of the stand-in's log: at the root (parent 1) or in a folder of
// it (parent 2), by which process, when.
struct Look {
  int parent = 0;
  std::string name;
  int pid = 0;
  Clock::time_point at;
};

bool Gone(int pid) {
  return kill(pid, 0) != 0 || ReadLine("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos;
}

// A FUSE server of the test's own (stand_in_view) where the private
// session's view was: the session's gvfsd-fuse ended, its folder taken
// over. gvfsd still gives each new mount its folder there, so -c looks for
// it there. Each step of the set-up and tear-down is checked.
struct StandInView {
  std::string root;
  std::string log;
  std::optional<ProcessTest::Running> server;
  bool ready = false;

  StandInView(const PrivateSession& session, std::vector<std::string> mode)
      : root(session.runtimeDir + "/gvfs"), log(session.runtimeDir + "/stand-in.log") {
    Mounts(session.Changes());  // gvfsd starts, and starts its view
    if (!WaitUntil([&] { return IsMountPoint(root) && session.FuseView() > 0; }, ViewStartBound)) {
      ADD_FAILURE() << "gvfsd-fuse did not come up at " << root;
      return;
    }
    // At SIGTERM gvfsd-fuse takes its mount down, and then may linger a
    // while before it ends: the mount is what counts, the rest is killed.
    int fuse = session.FuseView();
    kill(fuse, SIGTERM);
    if (!WaitUntil([&] { return !IsMountPoint(root); }, ViewStartBound)) {
      ADD_FAILURE() << "gvfsd-fuse did not take its view down at " << root;
      return;
    }
    kill(fuse, SIGKILL);
    if (!WaitUntil([&] { return session.FuseView() <= 0; }, ViewStartBound)) {
      ADD_FAILURE() << "gvfsd-fuse did not end";
      return;
    }
    std::filesystem::create_directories(root);
    std::vector<std::string> argv = {STAND_IN_VIEW, root, log};
    argv.insert(argv.end(), mode.begin(), mode.end());
    ProcessTest::Options options;
    options.timeout = std::chrono::minutes(5);
    server.emplace(ProcessTest::Start(argv, options));
    ready =
        WaitUntil([&] { return IsMountPoint(root) || Gone(server->Pid()); }, ViewStartBound) && !Gone(server->Pid());
    EXPECT_TRUE(ready) << "the stand-in view did not mount at " << root;
  }

  // Ends the server; its mount goes with it, and the looks it held end.
  void End() {
    if (!server) return;
    kill(server->Pid(), SIGTERM);
    Outcome ended = server->Wait();
    server.reset();
    EXPECT_FALSE(ended.timedOut) << "the stand-in view did not end at SIGTERM";
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(WaitUntil([&] { return !IsMountPoint(root); }, ViewStartBound)) << "the stand-in's mount stays";
  }
  ~StandInView() { End(); }

  std::vector<Look> Looks() const {
    std::vector<Look> looks;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      // The name is what lies between the parent and the last two fields.
      std::size_t first = line.find(' '), second = line.find(' ', first + 1);
      std::size_t last = line.rfind(' '), beforeLast = line.rfind(' ', last - 1);
      if (line.rfind("lookup ", 0) != 0 || second == std::string::npos || beforeLast <= second) continue;
      Look look;
      look.parent = std::stoi(line.substr(first + 1, second - first - 1));
      look.name = line.substr(second + 1, beforeLast - second - 1);
      look.pid = std::stoi(line.substr(beforeLast + 1, last - beforeLast - 1));
      look.at = Clock::time_point(milliseconds(std::stoll(line.substr(last + 1))));
      looks.push_back(look);
    }
    return looks;
  }
  std::vector<Look> Looks(int parent) const {
    std::vector<Look> some;
    for (const Look& look : Looks())
      if (look.parent == parent) some.push_back(look);
    return some;
  }
};

struct HeldRun {
  Outcome outcome;
  bool returned = false;      // within HeldRunBound
  Clock::time_point endedAt;  // when it had returned to the test
};

// Waits for a run up to HeldRunBound; one still held then is freed by
// ending the view, and said so.
HeldRun WaitHeld(ProcessTest::Running run, StandInView& view) {
  auto waited = std::async(std::launch::async, [run = std::move(run)]() mutable {
    Outcome outcome = run.Wait();
    return std::pair(outcome, Clock::now());
  });
  HeldRun held;
  held.returned = waited.wait_for(HeldRunBound) == std::future_status::ready;
  if (!held.returned) view.End();
  std::tie(held.outcome, held.endedAt) = waited.get();
  return held;
}

std::string ExeOf(int pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename();
}

class GvfsTimeBounds : public GvfsSession {};

TEST_F(GvfsTimeBounds, ASessionThatNeverAnswersIsNoNetworkAfterOneBoundedWait) {
  auto expectNoNetworkSoon = [&](const std::string& what, const Environment& changes) {
    for (std::vector<std::string> arguments : {std::vector<std::string>{"-c", Docs, "alice", alice}, {"-d", Docs}}) {
      std::future<std::pair<Outcome, milliseconds>> run = std::async(std::launch::async, [=] {
        auto start = Clock::now();
        Outcome outcome = Condivo(arguments, changes);
        return std::pair(outcome, Since(start));
      });
      if (arguments[0] == "-c") {
        // While it waits, no other local user can read the password it was given.
        std::this_thread::sleep_for(milliseconds(1000));
        std::vector<std::string> running = RunningCommandLines();
        EXPECT_EQ(running.size(), 1u) << what;
        for (const std::string& line : running) EXPECT_EQ(line.find(alice), std::string::npos) << line;
      }
      auto [outcome, took] = run.get();
      EXPECT_EQ(outcome.out, Line("ERROR_NO_NETWORK")) << what << " " << arguments[0];
      EXPECT_EQ(outcome.status, 0);
      EXPECT_LT(took, seconds(6)) << what << " " << arguments[0];
      std::cout << what << ", " << arguments[0] << ": " << took.count() << " ms\n";
    }
  };
  {
    SilentBus bus(Services() + "/silent-bus");
    expectNoNetworkSoon("a bus that accepts and never answers",
                        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.path}});
  }
  int gvfsd = OwnerOf("org.gtk.vfs.Daemon");
  ASSERT_GT(gvfsd, 0);
  {
    Frozen stopped({gvfsd});
    expectNoNetworkSoon("gvfsd stopped", {});
  }
}

TEST_F(GvfsTimeBounds, ARunThatNeverLetsGoOfTheSessionMakesTheOthersBusyAfterTheirBound) {
  // Another run holding 127.0.0.1: its name on the session bus, owned from
  // a connection of this process's own.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) other = g_dbus_connection_new_for_address_sync(
      Session().at("DBUS_SESSION_BUS_ADDRESS")->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_TRUE(other) << error->message;
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      other, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", LinuxNet::ServerLockName("127.0.0.1").c_str(), 0u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
  ASSERT_TRUE(owned) << error->message;
  auto start = Clock::now();
  Outcome waited = Condivo({"-d", Docs});
  milliseconds took = Since(start);
  std::cout << "session held by another run: " << waited.out << " after " << took.count() << " ms\n";
  EXPECT_EQ(waited.out, Line("ERROR_BUSY"));
  EXPECT_GE(took, milliseconds(9900));
  EXPECT_LT(took, seconds(13));
  // Another server is not held.
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.2\\docs"}).out, Line("Non c'era connessione presente per \\\\127.0.0.2\\docs"));
}

TEST_F(GvfsTimeBounds, AMountTheServerStallsInIsNotNoNetwork) {
  std::ofstream(Services() + "/stall-once") << "";
  auto start = Clock::now();
  Outcome outcome = Condivo({"-c", "\\\\127.0.0.1\\stall", "alice", alice});
  milliseconds took = Since(start);
  // The connection still stalled would finish the mount later.
  EndStalledConnections();
  std::cout << "stalled mount: " << outcome.out << " after " << took.count() << " ms\n";
  EXPECT_EQ(outcome.out, Line("Errore non specificato durante Condivo. (59)"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_LT(took, seconds(45));
  EXPECT_TRUE(NoShareMounted());
}

TEST_F(GvfsTimeBounds, AMountedShareOfAStalledServerIsAnsweredWithinTheQueryBound) {
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
  Outcome again;
  milliseconds took;
  {
    Frozen server(ServerProcesses());
    ASSERT_GT(server.pids.size(), 1u);
    auto start = Clock::now();
    again = Condivo({"-c", Docs, "alice", alice});
    took = Since(start);
  }
  std::cout << "stalled server, -c again: " << again.out << " after " << took.count() << " ms\n";
  // The attributes did not come in time; the mount of this user is there.
  EXPECT_EQ(again.out, Line("Connesso a  \"" + Docs + "\""));
  EXPECT_EQ(again.status, 0);
  EXPECT_LT(took, seconds(6));
}

TEST_F(GvfsTimeBounds, AnUnmountTheBackendNeverAnswersEndsAfterItsBound) {
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
  Outcome disconnect;
  milliseconds took;
  {
    Frozen backend(SmbBackendsOfTheSession());
    ASSERT_FALSE(backend.pids.empty());
    auto start = Clock::now();
    disconnect = Condivo({"-d", Docs});
    took = Since(start);
  }
  std::cout << "-d with its backend frozen: " << disconnect.out << " after " << took.count() << " ms\n";
  EXPECT_EQ(disconnect.out, Line("Errore non specificato durante Condivo. (59)"));
  EXPECT_EQ(disconnect.status, 0);
  EXPECT_GE(took, seconds(10));
  EXPECT_LT(took, seconds(16));
}

// The view takes the look at the new share's folder and never answers it,
// or answers each request 12 s late, past the bound and its room: either
// way the run says it is connected within its folder bound of its first
// look, and returns to its caller. What is left is the probe, held by the
// view, and gone once the view ends.
TEST_F(GvfsTimeBounds, AViewThatNeverAnswersOrAnswersLateHoldsTheRunNoLongerThanTheFolderBound) {
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  for (std::vector<std::string> mode : {std::vector<std::string>{"silent"}, {"after", "12000"}}) {
    SCOPED_TRACE("view: " + mode[0]);
    PrivateSession session("", PrivateSession::View::Fuse);
    ASSERT_FALSE(session.address.empty());
    StandInView view(session, mode);
    ASSERT_TRUE(view.ready);
    HeldRun run = WaitHeld(StartCondivo({"-c", Docs, "alice", alice}, session.Changes()), view);
    std::vector<Look> looks = view.Looks(1);
    ASSERT_FALSE(looks.empty()) << "the run never looked at the folder";
    milliseconds took = std::chrono::duration_cast<milliseconds>(run.endedAt - looks.front().at);
    std::cout << "view " << mode[0] << ": status " << run.outcome.status << ", returned " << took.count()
              << " ms after its first look\n";
    EXPECT_TRUE(run.returned) << "the run was still held after " << HeldRunBound.count() << " s";
    EXPECT_EQ(run.outcome.out, connected) << run.outcome.err;
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_LT(took, LinuxNet::Bounds::FolderAnswers + ReturnRoom);
    // The look is the probe's, left behind, holding nothing of the run's.
    int probe = looks.front().pid;
    EXPECT_EQ(ExeOf(probe), "condivo-folder-probe") << "the look came from pid " << probe;
    EXPECT_TRUE(Mounts(session.Changes()).find("smb-share") != std::string::npos) << "the mount was not kept";
    view.End();
    EXPECT_TRUE(WaitUntil([&] { return Gone(probe); }, ViewStartBound)) << "the probe stays, pid " << probe;
    Outcome down = UnmountWithin("smb://alice@127.0.0.1/docs", session.Changes());
    EXPECT_EQ(down.status, 0) << down.err;
  }
}

// gvfsd-fuse's answer for a name the share does not hold is ENOENT: the
// folder answers, and the run says so at the first look. The folder looked
// up is the one gvfsd records for the mount, as it records it: a blank
// escaped as %20, bytes beyond ASCII, ',' '=' and ':' in every one.
TEST_F(GvfsTimeBounds, AFolderWhoseNameIsMissingAnswersAtTheFirstLook) {
  struct Case {
    std::string share, folder;
  };
  for (const Case& c : {Case{"docs", "docs"}, Case{"my docs", "my%20docs"}, Case{"caff\xc3\xa8", "caff\xc3\xa8"}}) {
    SCOPED_TRACE(c.share);
    PrivateSession session("", PrivateSession::View::Fuse);
    ASSERT_FALSE(session.address.empty());
    StandInView view(session, {"after", "0"});
    ASSERT_TRUE(view.ready);
    const std::string unc = "\\\\127.0.0.1\\" + c.share;
    HeldRun run = WaitHeld(StartCondivo({"-c", unc, "alice", alice}, session.Changes()), view);
    std::vector<Look> inFolder = view.Looks(2);
    ASSERT_FALSE(inFolder.empty()) << "the run never looked in the folder";
    std::cout << c.share << ", a missing name answered at once: " << inFolder.size()
              << " looks in the folder, returned "
              << std::chrono::duration_cast<milliseconds>(run.endedAt - inFolder.front().at).count()
              << " ms after the first\n";
    EXPECT_EQ(run.outcome.out, Line("Connesso a  \"" + unc + "\""));
    EXPECT_EQ(inFolder.size(), 1u) << "ENOENT was not taken for the folder's answer";
    for (const Look& look : view.Looks(1))
      EXPECT_EQ(look.name, "smb-share:server=127.0.0.1,share=" + c.folder + ",user=alice");
    Outcome down = UnmountWithin("smb://alice@127.0.0.1/" + c.folder, session.Changes());
    EXPECT_EQ(down.status, 0) << down.err;
  }
}

// A signal while the run waits for a folder the view never answers ends
// the run by that signal at once, and the mount it made is taken down. A
// session and view for each signal: the kernel asks a name that is being
// looked up once, so the next run's look would wait behind the last one's.
TEST_F(GvfsTimeBounds, ASignalWhileTheRunWaitsForTheFolderEndsItAndTakesTheMountDown) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    PrivateSession session("", PrivateSession::View::Fuse);
    ASSERT_FALSE(session.address.empty());
    StandInView view(session, {"silent"});
    ASSERT_TRUE(view.ready);
    ProcessTest::Running running = StartCondivo({"-c", Docs, "alice", alice}, session.Changes());
    int pid = running.Pid();
    // Its probe looks: the run is in its wait for the folder.
    bool waiting = WaitUntil([&] { return !view.Looks(1).empty() || Gone(pid); }, seconds(45)) && !Gone(pid);
    Clock::time_point sent = Clock::now();
    if (waiting) kill(pid, signal);
    HeldRun run = WaitHeld(std::move(running), view);
    ASSERT_TRUE(waiting) << "the run did not reach its wait for the folder: " << run.outcome.out;
    milliseconds took = std::chrono::duration_cast<milliseconds>(run.endedAt - sent);
    std::cout << strsignal(signal) << " while waiting for the folder: signal " << run.outcome.signal << ", "
              << took.count() << " ms after it\n";
    EXPECT_EQ(run.outcome.signal, signal) << "status " << run.outcome.status << ": " << run.outcome.out;
    EXPECT_EQ(run.outcome.out, "");
    EXPECT_LT(took, seconds(3));
    std::string mounts = Mounts(session.Changes());
    EXPECT_EQ(mounts.find("smb-share"), std::string::npos) << mounts;
    if (mounts.find("smb-share") != std::string::npos) UnmountWithin("smb://alice@127.0.0.1/docs", session.Changes());
  }
}

}  // namespace
