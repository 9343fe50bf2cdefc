// Codes of their own: a share that is no disk, a GVfs without its SMB
// backend; and GLib's own log lines never reach the program's output.
#include <cstdlib>
#include <filesystem>

#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

class GvfsCodes : public GvfsSession {};

// At once: before anything is asked, so a run with no session bus at all
// answers the same.
TEST_F(GvfsCodes, IpcIsNoDiskAtOnce) {
  const Environment noBus = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Services() + "/no-such-bus"}};
  for (const std::string host : {"\\\\127.0.0.1\\IPC$", "\\\\127.0.0.1\\ipc$"}) {
    for (const Environment& changes : {Environment{}, noBus}) {
      auto start = Clock::now();
      Outcome outcome = Condivo({"-c", host, "alice", alice}, changes);
      std::cout << host << (changes.empty() ? "" : ", no bus") << ": " << outcome.out << " after "
                << Since(start).count() << " ms\n";
      EXPECT_EQ(outcome.out, Line("ERROR_BAD_DEV_TYPE")) << changes.size();
    }
    EXPECT_TRUE(NoShareMounted());
  }
}

TEST_F(GvfsCodes, AGvfsWithoutItsSmbBackendIsNoNetwork) {
  // gvfsd learns its backends from a folder of mount types: an empty one.
  std::string types = Services() + "/no-mount-types";
  std::filesystem::create_directories(types);
  setenv("GVFS_MOUNTABLE_DIR", types.c_str(), 1);
  PrivateSession session;
  unsetenv("GVFS_MOUNTABLE_DIR");
  ASSERT_FALSE(session.address.empty());
  auto start = Clock::now();
  Outcome outcome = Condivo({"-c", Docs, "alice", alice}, session.Changes());
  std::cout << "no SMB backend: " << outcome.out << " after " << Since(start).count() << " ms\n";
  EXPECT_EQ(outcome.out, Line("ERROR_NO_NETWORK"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(NoShareMounted(session.Changes()));
}

// gvfsd is on the bus, but this run's GIO has no GVfs client: it can reach
// no mount of the session, so a connect and a disconnect are no network,
// and nothing is mounted or unmounted.
TEST_F(GvfsCodes, AGioWithoutItsGvfsModuleIsNoNetwork) {
  const std::vector<Environment> withoutGvfs = {{{"GIO_USE_VFS", "local"}},
                                                {{"GIO_MODULE_DIR", Services() + "/no-such-modules"}}};
  for (const Environment& changes : withoutGvfs) {
    SCOPED_TRACE(changes.begin()->first);
    Outcome connect = Condivo({"-c", Docs, "alice", alice}, changes);
    std::cout << changes.begin()->first << ": -c " << connect.out;
    EXPECT_EQ(connect.out, Line("ERROR_NO_NETWORK"));
    EXPECT_EQ(connect.status, 0);
    EXPECT_EQ(connect.err, "");
    EXPECT_TRUE(NoShareMounted()) << Mounts();
    ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
    Outcome disconnect = Condivo({"-d", Docs}, changes);
    std::cout << ", -d " << disconnect.out;
    EXPECT_EQ(disconnect.out, Line("ERROR_NO_NETWORK"));
    EXPECT_EQ(disconnect.err, "");
    EXPECT_FALSE(NoShareMounted());
    UnmountAll();
  }
}

TEST_F(GvfsCodes, WithoutARuntimeFolderStandardErrorStaysEmpty) {
  const Environment noRuntime = {{"XDG_RUNTIME_DIR", std::nullopt}};
  auto start = Clock::now();
  Outcome connect = Condivo({"-c", Docs, "alice", alice}, noRuntime);
  Outcome disconnect = Condivo({"-d", Docs}, noRuntime);
  std::cout << "no XDG_RUNTIME_DIR, -c then -d: " << Since(start).count() << " ms, standard error \"" << connect.err
            << disconnect.err << "\"\n";
  EXPECT_EQ(connect.out, Line("Connesso a  \"" + Docs + "\""));
  EXPECT_EQ(connect.err, "");
  EXPECT_EQ(disconnect.out, Line("Disconnesso da  " + Docs));
  EXPECT_EQ(disconnect.err, "");
  // Asked for, GLib's lines go to the debug log, still not to standard error.
  Environment debug = noRuntime;
  debug["G_MESSAGES_DEBUG"] = "all";
  EXPECT_EQ(Condivo({"-c", Docs, "alice", alice}, debug).err, "");
  EXPECT_EQ(Condivo({"-d", Docs}, debug).err, "");
}

}  // namespace
