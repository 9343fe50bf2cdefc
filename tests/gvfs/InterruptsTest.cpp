// A run interrupted by SIGINT, SIGTERM, SIGHUP or SIGQUIT dies by that very
// signal (as a shell loop needs, to stop), prints nothing, and leaves
// nothing of its own behind: a mount it had asked for does not appear when
// the server answers after all, so the one-user rule holds across it. A
// signal the caller ignores stays ignored.
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

struct Signal {
  int number;
  const char* name;
};
constexpr Signal Held[] = {{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGQUIT, "QUIT"}};

// The server answers the stalled connection after all: its wait is ended,
// and the connection goes on.
void ServerAnswers() {
  for (int pid : ServerProcesses())
    if (ReadLine("/proc/" + std::to_string(pid) + "/comm") == "sleep") kill(pid, SIGKILL);
}

// Whether the server holds a mount in its stall.
bool Stalling() {
  for (int pid : ServerProcesses())
    if (ReadLine("/proc/" + std::to_string(pid) + "/comm") == "sleep") return true;
  return false;
}

// Whether a process has a library of that name loaded (libsmbclient is
// loaded when the run first asks the server directly).
bool HasLoaded(int pid, const std::string& library) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}

bool Exited(int pid) { return ReadLine("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos; }

std::string Signalled(const Outcome& run) {
  return "status " + std::to_string(run.status) + ", signal " + std::to_string(run.signal) + " (" +
         (run.signal ? strsignal(run.signal) : "none") + "), out: " + run.out + ", err: " + run.err;
}

class GvfsInterrupts : public GvfsSession {};

TEST_F(GvfsInterrupts, ASignalDuringAStalledConnectEndsTheRunByItWithNoMountAndTheServerFree) {
  std::string bob = Encode("b0bpass");
  for (const Signal& signal : Held) {
    for (int delay : {50, 300, 1000}) {
      SCOPED_TRACE(std::string("SIG") + signal.name + " at " + std::to_string(delay) + " ms");
      std::ofstream(Services() + "/stall-once") << "";
      ProcessTest::Running run = StartCondivo({"-c", "\\\\127.0.0.1\\stall", "alice", alice});
      std::this_thread::sleep_for(milliseconds(delay));
      // bob asks for the same server while alice's run holds it.
      auto during = std::async(std::launch::async, [&] { return Condivo({"-c", Docs, "bob", bob}); });
      kill(run.Pid(), signal.number);
      // The server answers while the interrupted run still waits on it.
      std::this_thread::sleep_for(milliseconds(400));
      ServerAnswers();
      Outcome interrupted = run.Wait();
      std::cout << "SIG" << signal.name << " at " << delay << " ms: " << Signalled(interrupted) << "\n";
      EXPECT_EQ(interrupted.signal, signal.number) << Signalled(interrupted);
      EXPECT_EQ(interrupted.out, "") << "the interrupted run printed";
      // bob waited for the server; with no mount of alice's there, he got it.
      EXPECT_EQ(during.get().out, Line("Connesso a  \"" + Docs + "\""));
      std::filesystem::remove(Services() + "/stall-once");
      // A mount the run had asked for would be there by now.
      std::this_thread::sleep_for(milliseconds(300));
      std::string mounts = Mounts();
      EXPECT_EQ(mounts.find("share=stall"), std::string::npos) << mounts;
      EXPECT_EQ(mounts.find("user=alice"), std::string::npos) << mounts;
      EndStalledConnections();
      UnmountAll();
    }
  }
}

// The first signal has the run wait for the mount it cancelled, which the
// stalled server never completes; a second one ends the run at once.
TEST_F(GvfsInterrupts, ASecondSignalEndsTheWaitAtOnce) {
  std::ofstream(Services() + "/stall-once") << "";
  ProcessTest::Running run = StartCondivo({"-c", "\\\\127.0.0.1\\stall", "alice", alice});
  ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(Services() + "/stall-once"); }, seconds(10)))
      << "the mount never reached the server";
  kill(run.Pid(), SIGINT);
  std::this_thread::sleep_for(milliseconds(1000));
  auto second = Clock::now();
  kill(run.Pid(), SIGTERM);
  Outcome outcome = run.Wait();
  milliseconds took = Since(second);
  std::cout << "a second signal: " << Signalled(outcome) << " " << took.count() << " ms after it\n";
  EXPECT_TRUE(outcome.signal == SIGTERM || outcome.signal == SIGINT) << Signalled(outcome);
  // Without it the run would wait for that mount for 25 s.
  EXPECT_LT(took, seconds(5));
  EndStalledConnections();
  UnmountAll();
}

// nohup, or a script's background job: the run neither ends nor undoes
// anything for a signal it was started with ignored.
TEST_F(GvfsInterrupts, ASignalTheCallerIgnoresStaysIgnored) {
  for (const Signal& signal : Held) {
    SCOPED_TRACE(std::string("SIG") + signal.name + " ignored");
    std::ofstream(Services() + "/stall-once") << "";
    ProcessTest::Running run = StartInSession({"/usr/bin/env", std::string("--ignore-signal=") + signal.name, Program(),
                                               "-c", "\\\\127.0.0.1\\stall", "alice", alice});
    // A loaded machine may take longer than any fixed pause to reach the
    // stall: the server answering before it would leave it stalled.
    ASSERT_TRUE(WaitUntil([] { return Stalling(); }, seconds(10))) << "the mount never reached the server";
    kill(run.Pid(), signal.number);
    std::this_thread::sleep_for(milliseconds(300));
    ServerAnswers();
    Outcome outcome = run.Wait();
    std::cout << "SIG" << signal.name << " ignored: " << Signalled(outcome) << "\n";
    EXPECT_EQ(outcome.signal, 0) << Signalled(outcome);
    EXPECT_EQ(outcome.status, 0) << Signalled(outcome);
    EXPECT_EQ(outcome.out, Line("Connesso a  \"\\\\127.0.0.1\\stall\""));
    std::filesystem::remove(Services() + "/stall-once");
    EndStalledConnections();
    UnmountAll();
  }
}

// -d's unmount waits on the mount's backend, here stopped for a moment: a
// signal during that wait lets the unmount finish, or comes before it and
// leaves the share mounted; either way the run then dies by the signal.
TEST_F(GvfsInterrupts, ASignalDuringADisconnectEndsItByTheSignal) {
  for (const Signal& signal : Held) {
    SCOPED_TRACE(std::string("SIG") + signal.name);
    ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
    Outcome outcome;
    {
      Frozen backend(SmbBackendsOfTheSession());
      ASSERT_FALSE(backend.pids.empty());
      ProcessTest::Running run = StartCondivo({"-d", Docs});
      std::this_thread::sleep_for(milliseconds(300));
      kill(run.Pid(), signal.number);
      std::this_thread::sleep_for(milliseconds(300));
      kill(backend.pids.front(), SIGCONT);
      outcome = run.Wait();
    }
    bool mounted = List("smb://alice@127.0.0.1/docs").status == 0;
    std::cout << "-d, SIG" << signal.name << ": " << Signalled(outcome) << (mounted ? ", still" : ", not")
              << " mounted\n";
    EXPECT_EQ(outcome.signal, signal.number) << Signalled(outcome);
    EXPECT_EQ(outcome.out, "");
    UnmountAll();
  }
}

// A server whose packets are dropped: the mount fails, and the run asks
// the server directly (libsmbclient, loaded only then). A signal during
// those probes ends the run by it, without waiting out the probe's bound.
TEST_F(GvfsInterrupts, ASignalDuringTheProbesEndsTheRunByItAtOnce) {
  ASSERT_TRUE(std::filesystem::exists(Services() + "/packet-filter"))
      << "no packet filter in the services' network namespace: nothing to drop packets";
  for (const Signal& signal : {Held[0], Held[2]}) {
    SCOPED_TRACE(std::string("SIG") + signal.name);
    ProcessTest::Running run = StartCondivo({"-c", "\\\\127.0.0.24\\docs", "alice", alice});
    ASSERT_TRUE(WaitUntil([&] { return HasLoaded(run.Pid(), "libsmbclient") || Exited(run.Pid()); }, seconds(45)));
    ASSERT_FALSE(Exited(run.Pid())) << "the run ended before its probes";
    std::this_thread::sleep_for(milliseconds(200));
    auto sent = Clock::now();
    kill(run.Pid(), signal.number);
    Outcome outcome = run.Wait();
    milliseconds took = Since(sent);
    std::cout << "SIG" << signal.name << " during the probes: " << Signalled(outcome) << " " << took.count()
              << " ms after\n";
    EXPECT_EQ(outcome.signal, signal.number) << Signalled(outcome);
    EXPECT_EQ(outcome.out, "");
    // A probe has 5 s of its own; the signal does not wait for them.
    EXPECT_LT(took, seconds(3));
  }
}

}  // namespace
