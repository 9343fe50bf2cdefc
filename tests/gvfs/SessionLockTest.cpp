// The session's lock is the session's: held on its bus, per server. It
// holds with XDG_RUNTIME_DIR unset, is not disturbed by what lies in a
// runtime folder, and a stalled server delays only its own requests.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

#include "GvfsTest.h"
#include "Session.h"
#include "SessionLock.h"

using namespace GvfsTest;

namespace {

std::string Connected(const std::string& host) { return Line("Connesso a  \"" + host + "\""); }
std::string Present(const std::string& host) { return Line("Connessione \"" + host + "\" gia' presente."); }
std::string Exists(const std::string& host) { return Line("Connessione \"" + host + "\" gia' esistente."); }
std::string Disconnected(const std::string& host) { return Line("Disconnesso da  " + host); }

class GvfsSessionLock : public GvfsSession {};

// The lock is named after the server as names compare, not as typed: while
// this process holds the lock of \\\\fileserver, a run of \\\\FILESERVER
// waits in its queue.
TEST_F(GvfsSessionLock, TwoSpellingsOfAServerAreOneLock) {
  const std::string name = LinuxNet::ServerLockName("fileserver");
  auto queued = [&] {
    std::string owners =
        Spawn({"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
               "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListQueuedOwners", name})
            .out;
    return std::count(owners.begin(), owners.end(), ':') >= 2;
  };
  std::future<Outcome> run;
  bool waited = false;
  {
    LinuxNet::Session session;
    LinuxNet::SessionLock lock(session, "fileserver");
    ASSERT_EQ(lock.Get(), LinuxNet::SessionLock::State::Held);
    run = std::async(std::launch::async, [&] { return Condivo({"-c", "\\\\FILESERVER\\docs", "alice", alice}); });
    // Returns once the run queues: a long limit costs nothing where it is quick.
    waited = WaitUntil(queued, seconds(20));
  }
  EXPECT_TRUE(waited) << "a run of \\\\FILESERVER did not wait for the lock of \\\\fileserver";
  Outcome outcome = run.get();
  std::cout << "-c of \\\\FILESERVER\\docs: " << outcome.out;
  EXPECT_EQ(outcome.out, Line(Unspecified53));
}

TEST_F(GvfsSessionLock, WithoutARuntimeFolderTwoUsersStillTakeTurnsForOneServer) {
  std::string bob = Encode("b0bpass");
  const Environment noRuntime = {{"XDG_RUNTIME_DIR", std::nullopt}};
  auto start = Clock::now();
  for (int round = 0; round < 10; ++round) {
    std::vector<std::future<Outcome>> runs;
    for (const auto& [user, password] : {std::pair{"alice", alice}, std::pair{"bob", bob}})
      runs.push_back(std::async(std::launch::async, [&, user, password] {
        return Condivo({"-c", Docs, user, password}, noRuntime);
      }));
    std::vector<Outcome> both;
    for (auto& run : runs) both.push_back(run.get());
    EXPECT_EQ(Count(both, Connected(Docs)), 1u) << "round " << round << ": " << both[0].out << both[1].out;
    // The other run finds the first one's mount: when it connects (1219),
    // or, when it starts after the mount is there, as a reachable folder.
    EXPECT_EQ(Count(both, Present(Docs)) + Count(both, Exists(Docs)), 1u)
        << "round " << round << ": " << both[0].out << both[1].out;
    for (const Outcome& outcome : both) EXPECT_EQ(outcome.err, "") << round;
    UnmountAll();
  }
  std::cout << "10 rounds of alice and bob at once, no XDG_RUNTIME_DIR: " << Since(start).count() << " ms\n";
}

TEST_F(GvfsSessionLock, WhatLiesInTheRuntimeFolderChangesNothing) {
  const std::string oldLock = Services() + "/xdg/condivo.lock";
  struct Case {
    std::string what;
    std::function<void()> make;
    Environment changes;
  };
  for (const Case& c : std::vector<Case>{
           {"XDG_RUNTIME_DIR missing", [] {}, {{"XDG_RUNTIME_DIR", Services() + "/no-such-folder"}}},
           {"condivo.lock a symlink", [&] { std::filesystem::create_symlink("/no/such/target", oldLock); }, {}},
           {"condivo.lock a folder", [&] { std::filesystem::create_directory(oldLock); }, {}},
           {"condivo.lock read-only",
            [&] {
              std::ofstream(oldLock) << "";
              std::filesystem::permissions(oldLock, std::filesystem::perms::owner_read);
            },
            {}}}) {
    std::filesystem::remove_all(oldLock);
    c.make();
    auto start = Clock::now();
    Outcome connect = Condivo({"-c", Docs, "alice", alice}, c.changes);
    Outcome disconnect = Condivo({"-d", Docs}, c.changes);
    std::cout << c.what << ": -c and -d in " << Since(start).count() << " ms\n";
    EXPECT_EQ(connect.out, Connected(Docs)) << c.what;
    EXPECT_EQ(disconnect.out, Disconnected(Docs)) << c.what;
    EXPECT_TRUE(NoShareMounted()) << c.what;
    std::filesystem::remove_all(oldLock);
  }
}

TEST_F(GvfsSessionLock, AStalledServerDelaysOnlyItsOwnRequests) {
  ASSERT_TRUE(Listening("127.0.0.2", 445)) << "no second server address";
  std::ofstream(Services() + "/stall-once") << "";
  std::future<Outcome> stalled = std::async(std::launch::async, [&] {
    return Condivo({"-c", "\\\\127.0.0.1\\stall", "alice", alice});
  });
  // The stalled run holds 127.0.0.1 while its mount waits on the server.
  std::this_thread::sleep_for(milliseconds(1500));
  const std::string other = "\\\\127.0.0.2\\docs";
  auto start = Clock::now();
  Outcome connect = Condivo({"-c", other, "alice", alice});
  milliseconds connectTook = Since(start);
  start = Clock::now();
  Outcome disconnect = Condivo({"-d", other});
  milliseconds disconnectTook = Since(start);
  std::cout << "while 127.0.0.1 stalls: -c of 127.0.0.2 " << connect.out << " after " << connectTook.count()
            << " ms, -d " << disconnect.out << " after " << disconnectTook.count() << " ms\n";
  EXPECT_EQ(connect.out, Connected(other));
  EXPECT_EQ(disconnect.out, Disconnected(other));
  // Held behind the stalled run, either would wait out the lock's 10 s.
  EXPECT_LT(connectTook, seconds(9));
  EXPECT_LT(disconnectTook, seconds(9));
  EXPECT_EQ(stalled.wait_for(milliseconds(0)), std::future_status::timeout) << "the stall was over too soon";
  // End the stalled connection, and with it the run that waits on it.
  std::vector<int> server = ServerProcesses();
  for (std::size_t k = 1; k < server.size(); ++k) kill(server[k], SIGKILL);
  EXPECT_NE(stalled.get().out, Connected("\\\\127.0.0.1\\stall"));
}

}  // namespace
