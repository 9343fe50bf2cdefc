// Network outcomes made to happen for real: in the services' own network
// namespace, packet filter rules make loopback addresses of their own
// unreachable in one way each (tests/services/linux-start.sh lists them in
// $CONDIVO_SERVICES/packet-filter), and a session bus of the test's own
// loses its bus or its gvfsd in the middle of a mount or an unmount.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>

#include "GvfsTest.h"
#include "TestFolder.h"

using namespace GvfsTest;

namespace {

const std::string Unexpected59 = "Errore non specificato durante Condivo. (59)";

class GvfsNetworkOutcomes : public GvfsSession {
 protected:
  void SetUp() override {
    GvfsSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(InServicesNetwork()) << "these cases need the services' own network namespace";
    ASSERT_TRUE(std::filesystem::exists(Services() + "/packet-filter"))
        << "no packet filter rules in the services' namespace (nft missing?)";
  }

  // condivo in a thread of its own, timed.
  static std::future<std::pair<Outcome, milliseconds>> InBackground(std::vector<std::string> arguments,
                                                                    Environment changes) {
    return std::async(std::launch::async, [=] {
      auto start = Clock::now();
      Outcome outcome = Condivo(arguments, changes);
      return std::pair(outcome, Since(start));
    });
  }
};

TEST_F(GvfsNetworkOutcomes, ServersThePacketFilterMakesUnreachableAreBadNetworkPaths) {
  struct Case {
    std::string address, how, line;
    milliseconds limit;
  };
  // A rejection is an answer: no bound is waited out (the probe's alone is
  // 5 s). A dropped connection waits for GVfs and then for the probe, both
  // within their bounds (30 s and 5 s), with room.
  for (const Case& c : std::vector<Case>{{"127.0.0.21", "host-unreachable", Unspecified53, seconds(5)},
                                         {"127.0.0.22", "net-unreachable", Unspecified53, seconds(5)},
                                         {"127.0.0.23", "admin-prohibited", Unspecified53, seconds(5)},
                                         {"127.0.0.24", "drop", Unspecified53, seconds(45)},
                                         // Samba reads ICMP "host unknown" (EHOSTDOWN) as access denied,
                                         // in GVfs and in libsmbclient alike: a second password question.
                                         {"127.0.0.25", "host-unknown", "ERROR_LOGON_FAILURE", seconds(5)}}) {
    ASSERT_NE(ProcessTest::ReadFile(Services() + "/packet-filter").find(c.address + " " + c.how + "\n"),
              std::string::npos)
        << c.address << " " << c.how;
    auto start = Clock::now();
    Outcome outcome = Condivo({"-c", "\\\\" + c.address + "\\docs", "alice", alice});
    milliseconds took = Since(start);
    std::cout << c.how << ": " << outcome.out.substr(0, outcome.out.find('\r')) << " after " << took.count() << " ms\n";
    EXPECT_EQ(outcome.out, Line(c.line)) << c.how;
    EXPECT_EQ(outcome.status, 0) << c.how;
    EXPECT_EQ(outcome.err, "") << c.how;
    EXPECT_LT(took, c.limit) << c.how;
    EXPECT_TRUE(NoShareMounted()) << c.how;
  }
}

// gvfsd gone: the mount call ends with D-Bus's NoReply ("Message recipient
// disconnected from message bus without replying"), no "gvfsd went away"
// row; the bus gone: the connection closes. Neither is an answer of the
// network: an unexpected network error.
TEST_F(GvfsNetworkOutcomes, GvfsdOrTheBusGoingAwayDuringAMount) {
  struct Case {
    std::string what, line;
  };
  for (const Case& c : std::vector<Case>{{"gvfsd", Unexpected59}, {"bus", Unexpected59}}) {
    PrivateSession session;
    ASSERT_FALSE(session.address.empty());
    // The server stalls this mount: it is still under way when the session
    // loses its part.
    std::string stall = Services() + "/stall-once";
    std::ofstream(stall) << "";
    auto run = InBackground({"-c", "\\\\127.0.0.1\\stall", "alice", alice}, session.Changes());
    bool stalled = WaitUntil([&] { return !std::filesystem::exists(stall); }, seconds(10));
    int gvfsd = session.Gvfsd();
    std::this_thread::sleep_for(milliseconds(200));
    kill(c.what == "bus" ? session.busPid : gvfsd, SIGKILL);
    auto [outcome, took] = run.get();
    EndStalledConnections();
    std::filesystem::remove(stall);
    ASSERT_TRUE(stalled) << "the mount never reached the server";
    std::cout << c.what << " gone during a mount: " << outcome.out.substr(0, outcome.out.find('\r')) << " after "
              << took.count() << " ms\n";
    EXPECT_EQ(outcome.out, Line(c.line)) << c.what;
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_LT(took, seconds(20)) << c.what;
  }
}

// The unmount goes to the backend, which is frozen to keep it under way:
// without gvfsd it still waits for the backend until its bound; without the
// bus the call ends at once, the connection closed.
TEST_F(GvfsNetworkOutcomes, GvfsdOrTheBusGoingAwayDuringAnUnmount) {
  struct Case {
    std::string what, line;
    milliseconds least, limit;
  };
  for (const Case& c : std::vector<Case>{{"gvfsd", Unexpected59, seconds(9), seconds(16)},
                                         {"bus", Unexpected59, milliseconds(0), seconds(6)}}) {
    PrivateSession session;
    ASSERT_FALSE(session.address.empty());
    ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}, session.Changes()).out, Line("Connesso a  \"" + Docs + "\""));
    // A backend that does not answer keeps the unmount under way.
    std::vector<int> backends = SmbBackendsOfTheSession(session.runtimeDir);
    ASSERT_FALSE(backends.empty());
    int gvfsd = session.Gvfsd();
    std::pair<Outcome, milliseconds> result;
    {
      Frozen backend(backends);
      auto run = InBackground({"-d", Docs}, session.Changes());
      std::this_thread::sleep_for(milliseconds(1000));
      kill(c.what == "bus" ? session.busPid : gvfsd, SIGKILL);
      result = run.get();
    }
    auto& [outcome, took] = result;
    std::cout << c.what << " gone during an unmount: " << outcome.out.substr(0, outcome.out.find('\r')) << " after "
              << took.count() << " ms\n";
    EXPECT_EQ(outcome.out, Line(c.line)) << c.what;
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_GE(took, c.least) << c.what;
    EXPECT_LT(took, c.limit) << c.what;
  }
}

}  // namespace

namespace {

// Whether the server holds a connection in its stall (its preexec sleeping).
int StallingProcess() {
  for (int pid : ServerProcesses())
    if (ReadLine("/proc/" + std::to_string(pid) + "/comm") == "sleep") return pid;
  return -1;
}

// The server answers a stalled mount, and gvfsd-smb completes it, while
// the run's bus thread is held: the answer waits in the run's socket until
// the mount's bound has run out. The run then counts GVfs as failed (the
// server opens the share: 59), and the mount made meanwhile is its own to
// take down. A loaded machine may let the run read the answer before its
// bound: then it is connected, which keeps the rule as well. gvfsd-smb
// gives up on a server silent for 20 s: the server answers at once.
TEST_F(GvfsNetworkOutcomes, AMountCompletedPastItsBoundIsTakenDown) {
  const std::string stall = "\\\\127.0.0.1\\stall";
  std::ofstream(Services() + "/stall-once") << "";
  ProcessTest::Running run = StartCondivo({"-c", stall, "alice", alice});
  ASSERT_TRUE(WaitUntil([] { return StallingProcess() > 0; }, seconds(10))) << "the mount never reached the server";
  auto stalledAt = Clock::now();
  bool completed = false;
  {
    HeldThread bus(run.Pid(), "gdbus");
    ASSERT_GT(bus.tid, 0) << "the run's bus thread could not be held";
    int stalling = StallingProcess();
    ASSERT_GT(stalling, 0) << "the server stopped stalling by itself";
    kill(stalling, SIGKILL);
    completed = WaitUntil([] { return !NoShareMounted(); }, seconds(15));
    // The mount's bound (30 s) started before the stall was seen.
    std::this_thread::sleep_until(stalledAt + milliseconds(31500));
  }
  Outcome outcome = run.Wait();
  EndStalledConnections();
  std::cout << "mount completed while the run was stopped: " << completed << "; " << outcome.out;
  ASSERT_TRUE(completed) << "gvfsd-smb never completed the mount";
  bool mounted = !NoShareMounted();
  if (outcome.out == Line("Connesso a  \"" + stall + "\"")) {
    EXPECT_TRUE(mounted);
  } else {
    EXPECT_EQ(outcome.out, Line(Unexpected59));
    EXPECT_FALSE(mounted) << "a mount past its bound was left: " << Mounts();
  }
  UnmountAll();
  EXPECT_TRUE(NoShareMounted()) << Mounts();
}

}  // namespace
