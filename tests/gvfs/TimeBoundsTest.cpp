// Every wait has a bound: a session bus or gvfsd that never answers, a
// server that stalls in a mount or while mounted, a backend that never
// answers an unmount, another run that holds the session.
#include <gio/gio.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>

#include "GvfsTest.h"
#include "SessionLock.h"

using namespace GvfsTest;

namespace {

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

}  // namespace
