// What the GVfs suites share: the private services' session (a smbd on
// 127.0.0.1 and a session bus with gvfsd and gvfsd-fuse, started by
// tests/services/linux-start.sh into the folder CONDIVO_SERVICES names),
// the program run in it, and the fixture every GVfs test derives from.
// Without those services every test fails.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RunProcess.h"
#include "TestText.h"

namespace GvfsTest {

using ProcessTest::Outcome;
// Variables to set, or to remove (std::nullopt), over the private session's.
using Environment = std::map<std::string, std::optional<std::string>>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

inline const std::string Docs = "\\\\127.0.0.1\\docs";
inline const std::string Unspecified53 = "Errore non specificato durante Condivo. (53)";

std::string Services();  // the services' folder; empty when not set
// Enters the services' own network namespace (their folder's netns, made
// by linux-start.sh --netns) on first use; whether this process is in it.
// The fixture calls it: a test uses it to require that namespace.
bool InServicesNetwork();
std::string Program();  // the condivo under test

// The private session as the services script wrote it (its env.sh).
const Environment& Session();

// A program, or condivo with these arguments, in the private session
// (with `changes` over it), bounded at 60 s.
Outcome Spawn(const std::vector<std::string>& argv, const Environment& changes = {});
Outcome Condivo(std::vector<std::string> arguments, const Environment& changes = {});
// The same, started and not yet waited for (a test that signals it).
ProcessTest::Running StartInSession(const std::vector<std::string>& argv, const Environment& changes = {});
ProcessTest::Running StartCondivo(std::vector<std::string> arguments, const Environment& changes = {});
// The same runs at once, each in a thread of its own.
std::vector<Outcome> InParallel(const std::vector<std::vector<std::string>>& runs);
// How many of them printed exactly `out`.
std::size_t Count(const std::vector<Outcome>& outcomes, const std::string& out);

using TestText::Line;
// The encoding condivo -p prints (its clipboard step then fails, after
// the printing: there is no desktop here).
std::string Encode(const std::string& clear);

// gvfsd's own record of its mounts (gio mount -l takes half a second).
std::string Mounts(const Environment& changes = {});
bool NoShareMounted(const Environment& changes = {});
// gio list of an smb:// address.
Outcome List(const std::string& uri);
// gio mount -u of an smb:// address, again while it fails, up to
// UnmountBound: right after a file was read through the FUSE view, GVfs
// may still be at work for it and refuses the unmount as busy (seen on 2
// cores). It returns at the first success; the outcome is the last try's.
inline constexpr seconds UnmountBound{10};
Outcome UnmountWithin(const std::string& uri, const Environment& changes = {});
// A mount's folder in the FUSE view, by its mount name.
std::string FusePath(const std::string& mountName);
// open() of a FUSE path, retried while gvfsd-fuse catches up with a new
// mount: up to 2 s measured on a quiet machine, with room for a loaded one.
// It returns as soon as the file opens, so the bound costs a passing run
// nothing.
inline constexpr seconds FuseCatchUpBound{10};
int OpenThroughFuse(const std::string& path);

milliseconds Since(Clock::time_point start);
// The words of a text that are decimal numbers.
std::vector<int> Numbers(const std::string& text);
std::string ReadLine(const std::string& path);  // its first line, empty when unreadable
bool Listening(const std::string& address, int port);

// The pid of the process that owns a name on the session bus; -1 for none.
int OwnerOf(const std::string& name, const Environment& changes = {});
// smbd first, then everything under it: the whole test server.
std::vector<int> ServerProcesses();
// Ends the connections the [stall] share holds (the server process of each
// and the wait it is in), so that a stalled mount cannot finish later; the
// rest of the server stays as it is.
void EndStalledConnections();
// The SMB backends (gvfsd-smb) of the session whose XDG_RUNTIME_DIR is
// given, told from other sessions' by their environment; by default the
// private session's.
std::vector<int> SmbBackendsOfTheSession(const std::string& runtimeDir = "");
// The command lines of the copies of the program running in the private
// session (other suites may run it meanwhile), NULs as blanks.
std::vector<std::string> RunningCommandLines();
// Waits until `done` holds, up to `limit`; whether it did.
bool WaitUntil(const std::function<bool()>& done, milliseconds limit = seconds(5));

// Stops processes by pid (SIGSTOP) for as long as it lives.
struct Frozen {
  std::vector<int> pids;
  explicit Frozen(std::vector<int> stopped);
  ~Frozen();
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;
};

// Holds one thread of a process, found by its name, in a ptrace stop for
// as long as it lives (SIGSTOP would stop them all); tid is -1 when no
// such thread could be held. Made and ended on one thread of the test.
struct HeldThread {
  int tid = -1;
  HeldThread(int pid, const std::string& name);
  ~HeldThread();
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;
};

// The private session's gvfsd-fuse; -1 when none runs.
int FuseView();
// Whether the root of the FUSE view lists a mount by this name: its own
// record of the session's mounts, read without looking the folder up.
bool ViewLists(const std::string& mountName);

// A unix socket that takes connections and never says a word: a session
// bus stuck before its handshake.
struct SilentBus {
  std::string path;
  int listener = -1;
  std::vector<int> accepted;
  std::thread acceptor;
  explicit SilentBus(std::string where);
  ~SilentBus();
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
};

// A session bus of the test's own beside the private one, with gvfsd
// started on demand and by default no FUSE view, for a test that takes the
// bus, gvfsd or the view away; the same smbd, home and settings. Ended,
// with everything started on it and a view left mounted, when it goes.
struct PrivateSession {
  enum class View { None, Fuse };  // Fuse: gvfsd starts gvfsd-fuse at runtimeDir/gvfs
  std::string runtimeDir;          // its XDG_RUNTIME_DIR; the bus socket is in it
  std::string address;             // empty when the bus did not start
  int busPid = -1;
  // deniedBusMethod: a method of the bus itself (org.freedesktop.DBus) that
  // its policy refuses to everyone.
  explicit PrivateSession(const std::string& deniedBusMethod = "", View view = View::None);
  ~PrivateSession();
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;
  // What to pass to Spawn, Condivo, Mounts or OwnerOf to run in it.
  Environment Changes() const;
  // Its gvfsd, -1 when none runs.
  int Gvfsd() const;
  // Its gvfsd-fuse, -1 when none runs.
  int FuseView() const;
};

// Whether a path is a mount point, by this process's mount table.
bool IsMountPoint(const std::string& path);

// Every GVfs test: the services are there (or the test fails), this
// process runs in the session too (for the Win32 calls in process), and
// no share is mounted before or after.
class GvfsSession : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void UnmountAll();
  std::string alice = Encode("s3cret");
};

}  // namespace GvfsTest
