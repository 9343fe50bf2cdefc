// condivo -c and -d as processes against a private smbd on 127.0.0.1 and a
// private session bus with gvfsd and gvfsd-fuse. Without those services
// every test fails.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <csignal>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "RunProcess.h"
#include "SystemErrorText.h"
#include "TestText.h"
#include "Win32Api.h"

using TestText::CrLfLines;
using ProcessTest::Outcome;

namespace {

// Returns an empty string when CONDIVO_SERVICES is unset. SetUp checks for that first, and
// UnmountAll uses it to skip the unmount. Every path the tests build (env.sh, the samba pid file,
// xdg, dbus) hangs off this folder.
std::string Services() {
  const char* folder = std::getenv("CONDIVO_SERVICES");
  return folder ? folder : "";
}

// Returns the first line without its line end. A missing or unreadable file yields an empty
// string, which SetUp takes as "no private session bus" and ServerProcesses as "no pids".
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Bash's /dev/tcp redirection opens a TCP connection on descriptor 3. The shell exits 0 only if
// that connect succeeded, so true means something accepts on the port.
bool Listening(const char* address, int port) {
  return ProcessTest::Run({"/bin/bash", "-c", "exec 3<>/dev/tcp/" + std::string(address) + "/" +
                                                  std::to_string(port)}).status == 0;
}

// The private session, for the programs we start and for this process: as
// the services script wrote it.
std::map<std::string, std::optional<std::string>> Session() {
  // The static makes env.sh parse once per test process, and every call returns a copy of that one
  // map. A value of nullopt stands for a variable to remove, as SetUp's unsetenv branch shows.
  static const auto changes = ProcessTest::EnvironmentChangesOf(Services() + "/env.sh");
  return changes;
}

Outcome Spawn(const std::vector<std::string>& argv,
            std::map<std::string, std::optional<std::string>> changes = {}) {
  ProcessTest::Options options;
  // Starts from the private session, so every child talks to the private bus unless a change
  // overrides it.
  options.environment = Session();
  // Per-name overrides replace the session's value, e.g. a test swapping in its own
  // DBUS_SESSION_BUS_ADDRESS.
  for (auto& [name, value] : changes) options.environment[name] = value;
  // Bounds every child, so a hung program fails a test instead of hanging the suite.
  options.timeout = std::chrono::seconds(60);
  return ProcessTest::Run(argv, options);
}

Outcome Condivo(std::vector<std::string> arguments,
                std::map<std::string, std::optional<std::string>> changes = {}) {
  // The program path becomes argv[0], so callers pass only its options.
  arguments.insert(arguments.begin(), CONDIVO_PROGRAM);
  return Spawn(arguments, changes);
}

// Expected output is one line ending in CR LF.
std::string Line(const std::string& text) { return CrLfLines({text}); }

// The encoding condivo -p prints; without a desktop its clipboard step then
// fails, after the printing.
std::string Encode(const std::string& clear) {
  // The -p run's exit status is ignored: only the encoded text it printed matters.
  Outcome outcome = Condivo({"-p", clear});
  std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
  // EXPECT, not ASSERT, because this also runs while the fixture is being built. On failure the
  // empty string returned makes later connects fail visibly instead of stopping here.
  EXPECT_TRUE(encoded) << outcome.out;
  return encoded.value_or("");
}

// gvfsd's own record of its mounts (gio mount -l takes half a second).
std::string Mounts() {
  // ListMounts2 with argument false. The raw gdbus reply text is returned, and callers only search
  // it for substrings.
  return Spawn({"/usr/bin/gdbus", "call", "--session", "--dest", "org.gtk.vfs.Daemon", "--object-path",
                "/org/gtk/vfs/mounttracker", "--method", "org.gtk.vfs.MountTracker.ListMounts2", "false"})
      .out;
}
// Any mount whose description contains "smb-share" counts as a mounted share.
bool NoShareMounted() { return Mounts().find("smb-share") == std::string::npos; }

// gvfsd-fuse shows a new mount a moment after GVfs reports it mounted.
int OpenThroughFuse(const std::string& path) {
  int descriptor = -1;
  // Up to 150 tries 20 ms apart, about 3 s in all. If the path never appears, -1 is returned with
  // errno from the last open.
  for (int k = 0; k < 150 && descriptor < 0; ++k) {
    descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) usleep(20000);
  }
  return descriptor;
}

// gio exits nonzero when the URI cannot be listed, which the tests use to tell that a mount is
// gone.
Outcome List(const std::string& uri) { return Spawn({"/usr/bin/gio", "list", uri}); }

// Where gvfsd-fuse exposes a mount, under the private XDG runtime folder.
std::string FusePath(const std::string& mountName) { return Services() + "/xdg/gvfs/" + mountName; }

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Elapsed time, truncated to whole milliseconds.
std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  std::string word;
  // Keeps only blank-separated words made wholly of digits, so "4242," is dropped. That is why
  // OwnerOf blanks out punctuation first.
  while (in >> word)
    if (word.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(std::stoi(word));
  return numbers;
}

// The pid of the process that owns a name on the private session bus.
int OwnerOf(const std::string& name) {
  // Asks the bus daemon itself which process owns the name on the private bus.
  std::string reply = Spawn({"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method",
                             "org.freedesktop.DBus.GetConnectionUnixProcessID", name}).out;
  // A reply such as "(uint32 4242,)" becomes " uint32 4242  ", from which Numbers takes 4242.
  for (char& c : reply)
    if (c == '(' || c == ',' || c == ')') c = ' ';
  std::vector<int> numbers = Numbers(reply);
  // -1 when nothing numeric came back, e.g. when the name has no owner and gdbus writes only to
  // stderr. Callers require a value above 0.
  return numbers.empty() ? -1 : numbers.back();
}

// smbd first, then everything under it: the whole test server.
std::vector<int> ServerProcesses() {
  // Element 0 is smbd from its pid file. A missing file gives an empty list and so no children.
  std::vector<int> pids = Numbers(ReadLine(Services() + "/samba/pid/smbd.pid"));
  // An index loop, not iterators, because insert grows the vector while it is walked. Children
  // appended here are visited in turn, so grandchildren are found too.
  for (std::size_t k = 0; k < pids.size(); ++k) {
    std::vector<int> children = Numbers(Spawn({"/usr/bin/pgrep", "-P", std::to_string(pids[k])}).out);
    pids.insert(pids.end(), children.begin(), children.end());
  }
  return pids;
}

// Stops processes by pid for as long as it lives.
struct Frozen {
  std::vector<int> pids;
  // SIGSTOP on construction and SIGCONT in the destructor, so the processes resume when the scope
  // ends, even when an ASSERT leaves the test early.
  explicit Frozen(std::vector<int> stopped) : pids(std::move(stopped)) {
    for (int pid : pids) kill(pid, SIGSTOP);
  }
  ~Frozen() {
    for (int pid : pids) kill(pid, SIGCONT);
  }
};

// A unix socket that takes connections and never says a word: a session
// bus stuck before its handshake.
struct SilentBus {
  std::string path;
  int listener = -1;
  std::vector<int> accepted;
  std::thread acceptor;
  explicit SilentBus(std::string where) : path(std::move(where)) {
    // Removes a socket left by an earlier run, which would otherwise make bind fail.
    unlink(path.c_str());
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is zeroed by the {} above and at most size-1 bytes are copied, so the path stays
    // NUL-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    EXPECT_EQ(listen(listener, 16), 0);
    // Accepts until accept fails. Accepted sockets are never read or written, so a client connects
    // but never gets the bus handshake.
    acceptor = std::thread([this] {
      for (int fd; (fd = accept(listener, nullptr, nullptr)) >= 0;) accepted.push_back(fd);
    });
  }
  ~SilentBus() {
    // shutdown on the listener makes the blocked accept return an error, so the thread ends and
    // join returns.
    shutdown(listener, SHUT_RDWR);
    acceptor.join();
    close(listener);
    // The accepted sockets are closed only after join, once the thread no longer appends to the
    // vector.
    for (int fd : accepted) close(fd);
    unlink(path.c_str());
  }
};

// The command lines of the running copies of the program, NULs as blanks.
std::vector<std::string> RunningCommandLines() {
  std::vector<std::string> lines;
  std::error_code error;
  // Error-code overloads keep races with exiting processes, or unreadable entries, from throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // An unreadable exe link reads as an empty path, so other users' processes and vanished pids
    // are skipped.
    if (std::filesystem::read_symlink(entry.path() / "exe", error) != CONDIVO_PROGRAM) continue;
    std::ifstream in(entry.path() / "cmdline");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // cmdline separates arguments with NULs. Blanking them lets one find() search the whole
    // command line.
    for (char& c : bytes)
      if (c == '\0') c = ' ';
    lines.push_back(bytes);
  }
  return lines;
}

std::vector<Outcome> InParallel(const std::vector<std::vector<std::string>>& runs) {
  std::vector<std::future<Outcome>> started;
  for (const auto& arguments : runs)
    started.push_back(std::async(std::launch::async, [arguments] { return Condivo(arguments); }));
  std::vector<Outcome> outcomes;
  // Results come back in the order of runs, whichever finished first.
  for (auto& run : started) outcomes.push_back(run.get());
  return outcomes;
}

std::size_t Count(const std::vector<Outcome>& outcomes, const std::string& out) {
  std::size_t n = 0;
  // The bool adds 0 or 1.
  for (const Outcome& outcome : outcomes) n += outcome.out == out;
  return n;
}

class GvfsSession : public testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp ends the test before its body runs. TearDown still runs.
    ASSERT_FALSE(Services().empty())
        << "CONDIVO_SERVICES is not set: start tests/services/linux-start.sh (scripts/test.sh does)";
    ASSERT_TRUE(Listening("127.0.0.1", 445)) << "no smbd on 127.0.0.1:445";
    ASSERT_FALSE(ReadLine(Services() + "/dbus/address").empty()) << "no private session bus";
    ASSERT_TRUE(Session().contains("DBUS_SESSION_BUS_ADDRESS")) << "no session in " << Services() << "/env.sh";
    // Copies the private session into this process. The WNet and GetFileAttributesW calls made
    // in-process, and gdbus and gio through Spawn, then reach the private bus and gvfsd.
    for (auto& [name, value] : Session()) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    // Clears leftovers so an earlier test's mount cannot turn "Connesso" into "gia' esistente".
    UnmountAll();
  }
  void TearDown() override { UnmountAll(); }
  static void UnmountAll() {
    // Forces the unmount of every smb mount. It is skipped when the services are missing, since
    // SetUp may have failed at its first check, and when nothing is mounted, which saves a spawn.
    if (!Services().empty() && !NoShareMounted()) Spawn({"/usr/bin/gio", "mount", "-f", "-s", "smb"});
  }
  // Member initializers run when the fixture is constructed, before SetUp, so this Encode uses
  // Spawn's session environment, not this process's.
  std::string alice = Encode("s3cret");
};

TEST_F(GvfsSession, ConnectListReconnectDisconnectTwice) {
  Outcome connect = Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice});
  EXPECT_EQ(connect.out, Line("Connesso a  \"\\\\127.0.0.1\\docs\""));
  EXPECT_EQ(connect.status, 0);
  EXPECT_EQ(connect.err, "");

  // The connection outlives the run, and nothing of ours runs on.
  Outcome list = List("smb://alice@127.0.0.1/docs");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("hello.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("sub"), std::string::npos) << list.out;
  // $0 is the program path. Any process whose exe still resolves to it after the connect would be
  // printed, so the expected empty output means no copy stays running.
  EXPECT_EQ(Spawn({"/bin/bash", "-c", "for p in /proc/[0-9]*; do [[ $(readlink $p/exe) == \"$0\" ]] && echo $p; done",
                 CONDIVO_PROGRAM}).out, "");

  // A second -c on the same share reports it existing, with status 0.
  Outcome again = Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice});
  EXPECT_EQ(again.out, Line("Connessione \"\\\\127.0.0.1\\docs\" gia' esistente."));
  EXPECT_EQ(again.status, 0);

  Outcome disconnect = Condivo({"-d", "\\\\127.0.0.1\\docs"});
  EXPECT_EQ(disconnect.out, Line("Disconnesso da  \\\\127.0.0.1\\docs"));
  EXPECT_EQ(disconnect.status, 0);
  EXPECT_TRUE(NoShareMounted()) << Mounts();

  // A second -d finds nothing to remove, still with status 0.
  Outcome twice = Condivo({"-d", "\\\\127.0.0.1\\docs"});
  EXPECT_EQ(twice.out, Line("Non c'era connessione presente per \\\\127.0.0.1\\docs"));
  EXPECT_EQ(twice.status, 0);
}

TEST_F(GvfsSession, LongPathConnectsTheShareRootAndDisconnectsOnlyByIt) {
  // A path below the share mounts the share root, which the listing of docs then shows.
  Outcome connect = Condivo({"-c", "\\\\127.0.0.1\\docs\\sub", "alice", alice});
  EXPECT_EQ(connect.out, Line("Connesso a  \"\\\\127.0.0.1\\docs\\sub\""));
  EXPECT_NE(List("smb://alice@127.0.0.1/docs").out.find("hello.txt"), std::string::npos);

  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs\\sub", "alice", alice}).out,
            Line("Connessione \"\\\\127.0.0.1\\docs\\sub\" gia' esistente."));

  // -d matches only the share path itself, so the longer text finds no connection and leaves the
  // mount.
  Outcome longer = Condivo({"-d", "\\\\127.0.0.1\\docs\\sub"});
  EXPECT_EQ(longer.out, Line("Non c'era connessione presente per \\\\127.0.0.1\\docs\\sub"));
  EXPECT_EQ(longer.status, 0);
  EXPECT_EQ(List("smb://alice@127.0.0.1/docs").status, 0) << "the mount must stay";

  // Server and share names compare without case, as on Windows.
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1\\DOCS"}).out, Line("Disconnesso da  \\\\127.0.0.1\\DOCS"));
  EXPECT_NE(List("smb://alice@127.0.0.1/docs").status, 0);
}

TEST_F(GvfsSession, FailuresPrintTheirLineWithStatusZeroAndMountNothing) {
  std::string otherSettings = Spawn({OTHER_SETTINGS_ENCODER, "s3cret"}).out;
  // Drops the final character of the encoder's output, its line end.
  otherSettings.pop_back();
  // The encodings must differ, or the third case would not test the other settings.
  ASSERT_NE(otherSettings, alice);
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  // Every case must print its line with status 0 and leave nothing mounted. arguments[1] labels
  // the failure, and every case has at least two arguments.
  for (const Case& c : std::vector<Case>{
           {{"-c", "\\\\127.0.0.1\\docs", "alice", Encode("wrong")}, "ERROR_LOGON_FAILURE"},
           {{"-c", "\\\\127.0.0.1\\docs", "mallory", alice}, "ERROR_LOGON_FAILURE"},
           {{"-c", "\\\\127.0.0.1\\docs", "alice", otherSettings}, "ERROR_LOGON_FAILURE"},
           {{"-c", "\\\\127.0.0.1\\docs", "alice"}, "ERROR_LOGON_FAILURE"},
           {{"-c", "\\\\127.0.0.1\\docs"}, "ERROR_LOGON_FAILURE"},  // anonymous, no guest here
           {{"-c", "\\\\127.0.0.1\\nosuch", "alice", alice}, "ERROR_BAD_NET_NAME"},
           {{"-c", "\\\\127.0.0.1", "alice", alice}, "ERROR_BAD_NET_NAME"},
           {{"-c", "\\\\127.0.0.9\\docs", "alice", alice}, "Errore non specificato durante Condivo. (53)"},
           {{"-c", "\\\\nosuchhost\\docs", "alice", alice}, "Errore non specificato durante Condivo. (53)"},
           {{"-c", "", "alice", alice}, "Non e' stato indicato il nome host"},
           {{"-c", "server\\docs", "alice", alice}, "ERROR_BAD_NET_NAME"}}) {
    Outcome outcome = Condivo(c.arguments);
    EXPECT_EQ(outcome.out, Line(c.line)) << c.arguments[1];
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(NoShareMounted()) << c.arguments[1];
  }
}

TEST_F(GvfsSession, NoSessionBusOrNoGvfsIsNoNetwork) {
  // A socket path that does not exist, so connecting to the bus fails at once.
  std::map<std::string, std::optional<std::string>> noBus = {
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Services() + "/no-such-bus"}};
  for (const char* command : {"-c", "-d"}) {
    Outcome outcome = Condivo({command, "\\\\127.0.0.1\\docs", "alice", alice}, noBus);
    EXPECT_EQ(outcome.out, Line("ERROR_NO_NETWORK")) << command;
    EXPECT_EQ(outcome.status, 0);
  }
  // A bus of its own whose only service folder is empty: no gvfsd to start.
  Outcome noGvfs = Spawn({"/usr/bin/dbus-run-session", "--config-file=" + Services() + "/dbus/empty-services.conf",
                        "--", CONDIVO_PROGRAM, "-c", "\\\\127.0.0.1\\docs", "alice", alice});
  EXPECT_EQ(noGvfs.out, Line("ERROR_NO_NETWORK"));
  EXPECT_EQ(noGvfs.status, 0);
  EXPECT_TRUE(NoShareMounted());
}

TEST_F(GvfsSession, BusyShareStaysMountedUntilItsFilesAreClosed) {
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).out,
            Line("Connesso a  \"\\\\127.0.0.1\\docs\""));
  // The folder name gvfsd-fuse gives the docs mount of user alice.
  std::string file = FusePath("smb-share:server=127.0.0.1,share=docs,user=alice") + "/hello.txt";
  int held = OpenThroughFuse(file);
  ASSERT_GE(held, 0) << file;
  char first;
  // Reading a byte checks that the descriptor really reaches the share's file.
  ASSERT_EQ(read(held, &first, 1), 1);

  // -d with a file held open must refuse and leave the mount in place.
  Outcome busy = Condivo({"-d", "\\\\127.0.0.1\\docs"});
  EXPECT_EQ(busy.out, Line("ERROR_OPEN_FILES"));
  EXPECT_EQ(busy.status, 0);
  EXPECT_EQ(List("smb://alice@127.0.0.1/docs").status, 0) << "the mount must stay";

  // Once the file is closed the same -d succeeds.
  close(held);
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1\\docs"}).out, Line("Disconnesso da  \\\\127.0.0.1\\docs"));
}

TEST_F(GvfsSession, ForceDisconnectsABusyShare) {
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).out,
            Line("Connesso a  \"\\\\127.0.0.1\\docs\""));
  std::string file = FusePath("smb-share:server=127.0.0.1,share=docs,user=alice") + "/hello.txt";
  int held = OpenThroughFuse(file);
  ASSERT_GE(held, 0) << file << ": " << std::strerror(errno);
  std::u16string name = u"\\\\127.0.0.1\\docs";
  // In-process call: without force the held file makes it fail with 2401 and the mount stays.
  EXPECT_EQ(WNetCancelConnection2W(name.c_str(), CONNECT_UPDATE_PROFILE, FALSE), 2401u);
  // With force it returns 0 while the descriptor is still open. Closing afterwards tests the
  // forced path.
  EXPECT_EQ(WNetCancelConnection2W(name.c_str(), CONNECT_UPDATE_PROFILE, TRUE), 0u);
  close(held);
  EXPECT_TRUE(NoShareMounted());
}

TEST_F(GvfsSession, HostileHostsReachOnlyWhatIsWritten) {
  // alice's own password each time: reaching her share on 127.0.0.1:445 or
  // :4445 by any other reading of the text would connect.
  struct Case {
    std::string host;
    std::string line;
  };
  const std::string unknownHost = "Errore non specificato durante Condivo. (53)";
  for (const Case& c : std::vector<Case>{
           {"\\\\alice@127.0.0.1\\docs", unknownHost},
           {"\\\\bob@127.0.0.1\\docs", unknownHost},
           {"\\\\127.0.0.1:4445\\docs", unknownHost},
           {"\\\\127.0.0.1:445\\docs", unknownHost},
           {"\\\\127.0.0.1%2Fdocs\\docs", unknownHost},
           {"\\\\127.0.0.1\\docs?x", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\docs#y", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\do%63s", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\docs%2Fsub", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\docs/sub", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\docs;x", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\ docs", "ERROR_BAD_NET_NAME"},
           {"\\\\127.0.0.1\\..", "ERROR_BAD_NET_NAME"},
           {"\\\\..\\docs", unknownHost}}) {
    // alice's real password is passed, so only the reading of the host text decides the outcome.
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
  // gio needs the blank and the UTF-8 è percent-encoded in the URI.
  EXPECT_NE(List("smb://alice@127.0.0.1/my%20docs").out.find("note.txt"), std::string::npos);
  EXPECT_NE(List("smb://alice@127.0.0.1/caff%C3%A8").out.find("menu.txt"), std::string::npos);
}

TEST_F(GvfsSession, OneUserPerServerAsOnWindows) {
  std::string bob = Encode("b0bpass");
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).status, 0);
  // The same share below a folder that is not there: the service is asked.
  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs\\missing", "bob", bob}).out,
            Line("Connessione \"\\\\127.0.0.1\\docs\\missing\" gia' presente."));
  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\public"}).out,
            Line("Connessione \"\\\\127.0.0.1\\public\" gia' presente."));
  // The same user in other case, with alice's password, is accepted, and a subfolder that does not
  // exist still connects.
  EXPECT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs\\missing", "ALICE", alice}).out,
            Line("Connesso a  \"\\\\127.0.0.1\\docs\\missing\""));
  // bob's request never produced a mount of its own.
  EXPECT_EQ(Mounts().find("user=bob"), std::string::npos);
}

TEST_F(GvfsSession, UserNameFormsAndAnonymous) {
  struct Case {
    std::vector<std::string> arguments;
    std::string listed;
  };
  // Both domain forms are expected to reach the same smb URI, domain;user.
  for (const Case& c : std::vector<Case>{
           {{"-c", "\\\\127.0.0.1\\docs", "WORKGROUP\\alice", alice}, "smb://WORKGROUP;alice@127.0.0.1/docs"},
           {{"-c", "\\\\127.0.0.1\\docs", "alice@WORKGROUP", alice}, "smb://WORKGROUP;alice@127.0.0.1/docs"},
           {{"-c", "\\\\127.0.0.1\\public"}, "smb://127.0.0.1/public"}}) {
    // The label is the argument count, which tells the anonymous case apart.
    EXPECT_EQ(Condivo(c.arguments).out, Line("Connesso a  \"" + c.arguments[1] + "\"")) << c.arguments.size();
    EXPECT_EQ(List(c.listed).status, 0) << c.listed;
    // -d by the same text removes each mount before the next case.
    EXPECT_EQ(Condivo({"-d", c.arguments[1]}).out, Line("Disconnesso da  " + c.arguments[1]));
  }
}

TEST_F(GvfsSession, RequestsNoShareCanAnswerGetTheirWindowsCodes) {
  struct Case {
    DWORD type;
    std::u16string local, remote;
    DWORD result;
  };
  for (const Case& c : std::vector<Case>{
           {RESOURCETYPE_DISK, u"Z:", u"\\\\127.0.0.1\\docs", 1200},
           {2, u"", u"\\\\127.0.0.1\\docs", 66},
           {RESOURCETYPE_DISK, u"", u"\\\\127.0.0.1\\docs\\sub", 67},
           {RESOURCETYPE_DISK, u"", u"\\\\127.0.0.1\\", 67},
           {RESOURCETYPE_DISK, u"", u"", 67},
           {RESOURCETYPE_DISK, u"", u"\\\\\\docs", 53},
           {RESOURCETYPE_ANY, u"", u"\\\\127.0.0.1\\docs", 0}}) {
    // Local copies because NETRESOURCEW takes non-const pointers, which data() of a non-const
    // string gives.
    std::u16string local = c.local, remote = c.remote, password = u"s3cret", user = u"alice";
    NETRESOURCEW resource{};
    resource.dwType = c.type;
    resource.lpLocalName = local.data();
    resource.lpRemoteName = remote.data();
    // Each row's type, local name and remote name are checked against its expected code. The
    // RESOURCETYPE_ANY row returns 0 and so leaves docs mounted.
    EXPECT_EQ(WNetAddConnection3W(nullptr, &resource, password.c_str(), user.c_str(), 0), c.result)
        << std::string(remote.begin(), remote.end());
  }
  // A null resource is rejected outright.
  EXPECT_EQ(WNetAddConnection3W(nullptr, nullptr, u"", u"", 0), 87u);
  // Runs while docs is still mounted by the last row. Only the exact share name counts as
  // connected, so even a trailing backslash gives 2250.
  for (std::u16string name : {u"Z:", u"\\\\127.0.0.1\\docs\\", u"\\\\127.0.0.1", u""})
    EXPECT_EQ(WNetCancelConnection2W(name.c_str(), 0, FALSE), 2250u);
  // The exact name cancels that mount.
  EXPECT_EQ(WNetCancelConnection2W(u"\\\\127.0.0.1\\docs", 0, FALSE), 0u);
}

TEST_F(GvfsSession, AttributesNeverMountAndFollowTheMount) {
  // Every query must return within 2 s, mounted or not.
  auto timed = [](const std::u16string& path) {
    auto start = std::chrono::steady_clock::now();
    DWORD attributes = GetFileAttributesW(path.c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    return attributes;
  };
  // Queries before any mount fail and, as the next checks show, mount nothing, even for an
  // unreachable host.
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(timed(u"\\\\127.0.0.9\\docs"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(NoShareMounted());
  ASSERT_EQ(Condivo({"-c", "\\\\127.0.0.1\\docs", "alice", alice}).status, 0);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs"), FILE_ATTRIBUTE_DIRECTORY);
  // After the mount the share name compares without case, and a trailing backslash is accepted.
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\DOCS\\sub\\"), FILE_ATTRIBUTE_DIRECTORY);
  // ".." components are resolved, so this lands on sub.
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs\\sub\\..\\..\\sub"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs\\hello.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\docs\\missing"), INVALID_FILE_ATTRIBUTES);
  // public is not mounted, so it has no attributes even on the same server.
  EXPECT_EQ(timed(u"\\\\127.0.0.1\\public"), INVALID_FILE_ATTRIBUTES);
  // Local paths go through as well.
  EXPECT_EQ(timed(u"/tmp"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(timed(u"/no/such/path"), INVALID_FILE_ATTRIBUTES);
}

const std::string Docs = "\\\\127.0.0.1\\docs";
const std::string Unspecified53 = "Errore non specificato durante Condivo. (53)";

TEST_F(GvfsSession, ASessionThatNeverAnswersIsNoNetworkAfterOneBoundedWait) {
  auto expectNoNetworkSoon = [&](const std::string& what, std::map<std::string, std::optional<std::string>> changes) {
    // Both -c and -d must end in ERROR_NO_NETWORK within 6 s.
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
        // Exactly one copy must be running, and its command line must no longer show the encoded
        // password.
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
    // The scope removes the socket once both runs are over.
    SilentBus bus(Services() + "/silent-bus");
    expectNoNetworkSoon("a bus that accepts and never answers", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.path}});
  }
  int gvfsd = OwnerOf("org.gtk.vfs.Daemon");
  ASSERT_GT(gvfsd, 0);
  {
    // The scope resumes gvfsd, so later tests find it working.
    Frozen stopped({gvfsd});
    expectNoNetworkSoon("gvfsd stopped", {});
  }
}

TEST_F(GvfsSession, NamesGvfsOrTheSmbLibraryWouldReadSpeciallyAreRefusedBeforeTheyAreAsked) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {{"-c", "\\\\127.0.0.1#20\\docs", "alice", alice}, Unspecified53},
           {{"-c", "\\\\127.0.0.1#00\\docs", "alice", alice}, Unspecified53},
           {{"-c", "\\\\127.0.0.1;x\\docs", "alice", alice}, Unspecified53},
           {{"-c", "\\\\127.0.0.1 \\docs", "alice", alice}, Unspecified53},
           {{"-c", "\\\\127.0.0.1\xff\\docs", "alice", alice}, Unspecified53},
           {{"-c", "\\\\127.0.0.1\\do\xff" "cs", "alice", alice}, "ERROR_BAD_NET_NAME"},
           {{"-c", Docs, "ali\xff" "ce", alice}, "ERROR_LOGON_FAILURE"},
           {{"-c", Docs, "WORK\xff\\alice", alice}, "ERROR_LOGON_FAILURE"},
           {{"-c", Docs, "alice@WORK\xff", alice}, "ERROR_LOGON_FAILURE"}}) {
    // Each refusal must come within 1 s with nothing mounted, i.e. without asking the services.
    // \xff is a byte that is not valid UTF-8.
    auto start = Clock::now();
    Outcome outcome = Condivo(c.arguments);
    EXPECT_EQ(outcome.out, Line(c.line)) << c.arguments[1] << " " << c.arguments[2];
    EXPECT_EQ(outcome.status, 0);
    EXPECT_LT(Since(start), milliseconds(1000)) << c.arguments[1] << " " << c.arguments[2];
    EXPECT_TRUE(NoShareMounted()) << Mounts();
  }
  // A refused host on -d is simply not found.
  EXPECT_EQ(Condivo({"-d", "\\\\127.0.0.1#20\\docs"}).out,
            Line("Non c'era connessione presente per \\\\127.0.0.1#20\\docs"));
}

TEST_F(GvfsSession, ParallelRunsOfOneSessionTakeTurns) {
  std::string bob = Encode("b0bpass");
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  const std::string present = Line("Connessione \"" + Docs + "\" gia' presente.");
  // In each round one of the two connects and the other sees it "gia' presente", whichever wins.
  // Eight rounds vary the timing.
  for (int round = 0; round < 8; ++round) {
    std::vector<Outcome> both = InParallel({{"-c", Docs, "alice", alice}, {"-c", Docs, "bob", bob}});
    EXPECT_EQ(Count(both, connected), 1u) << both[0].out << both[1].out;
    EXPECT_EQ(Count(both, present), 1u) << both[0].out << both[1].out;
    UnmountAll();
  }
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, connected);
  auto start = Clock::now();
  // Of 20 concurrent -d runs exactly one disconnects and 19 find nothing.
  std::vector<Outcome> all = InParallel(std::vector<std::vector<std::string>>(20, {"-d", Docs}));
  std::cout << "20 parallel -d: " << Since(start).count() << " ms\n";
  EXPECT_EQ(Count(all, Line("Disconnesso da  " + Docs)), 1u);
  EXPECT_EQ(Count(all, Line("Non c'era connessione presente per " + Docs)), 19u);
  for (const Outcome& outcome : all) EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(NoShareMounted());

  // A run that never lets go of the session: the others wait for it, but
  // within a bound.
  int held = open((Services() + "/xdg/condivo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  // Holds the lock file in the private xdg folder exclusively, standing in for a run that never
  // lets go of the session.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  start = Clock::now();
  Outcome waited = Condivo({"-d", Docs});
  milliseconds took = Since(start);
  // Released before the checks, so a failed ASSERT leaves no lock behind.
  close(held);
  std::cout << "session held by another run: " << waited.out << " after " << took.count() << " ms\n";
  EXPECT_EQ(waited.out, Line("ERROR_BUSY"));
  // ERROR_BUSY is expected after waiting between 9.9 s and 13 s.
  EXPECT_GE(took, milliseconds(9900));
  EXPECT_LT(took, seconds(13));
}

TEST_F(GvfsSession, AMountTheServerStallsInIsNotNoNetwork) {
  // The marker that makes the test server stall a connection to the stall share. DumpsTest waits
  // for the server to remove it.
  std::ofstream(Services() + "/stall-once") << "";
  auto start = Clock::now();
  Outcome outcome = Condivo({"-c", "\\\\127.0.0.1\\stall", "alice", alice});
  milliseconds took = Since(start);
  // The connection still stalled would finish the mount later: end it, and
  // the wait it is in.
  std::vector<int> server = ServerProcesses();
  // Kills every process except index 0, smbd itself. The stalled connection and its wait end,
  // while smbd stays for the later tests.
  for (std::size_t k = 1; k < server.size(); ++k) kill(server[k], SIGKILL);
  std::cout << "stalled mount: " << outcome.out << " after " << took.count() << " ms\n";
  // A stalled mount is the (59) failure, not ERROR_NO_NETWORK, within 45 s.
  EXPECT_EQ(outcome.out, Line("Errore non specificato durante Condivo. (59)"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_LT(took, seconds(45));
  EXPECT_TRUE(NoShareMounted());
}

TEST_F(GvfsSession, AMountedShareOfAStalledServerIsAnsweredWithinTheQueryBound) {
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
  Outcome again;
  milliseconds took;
  {
    Frozen server(ServerProcesses());
    // More than smbd alone, so a process serving the mounted share is frozen too.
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

// The SMB backends of this session's GVfs, told from other sessions' by
// their environment.
std::vector<int> SmbBackendsOfTheSession() {
  std::vector<int> pids;
  const std::string ours = "XDG_RUNTIME_DIR=" + Services() + "/xdg";
  // -x matches the exact process name. environ holds NUL-separated entries.
  for (int pid : Numbers(Spawn({"/usr/bin/pgrep", "-x", "gvfsd-smb"}).out)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');)
      if (entry == ours) pids.push_back(pid);
  }
  return pids;
}

TEST_F(GvfsSession, AnUnmountTheBackendNeverAnswersEndsAfterItsBound) {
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
  // The -d reports (59) after waiting between 10 s and 16 s.
  EXPECT_GE(took, seconds(10));
  EXPECT_LT(took, seconds(16));
}

TEST_F(GvfsSession, AClosedStandardOutputIsReportedAsSuch) {
  for (std::vector<std::string> arguments : {std::vector<std::string>{"-c", Docs, "alice", alice}, {"-d", Docs}}) {
    // exec >&- closes standard output in the shell, which then execs the program with "$@". "bash"
    // fills $0.
    std::vector<std::string> argv = {"/bin/bash", "-c", "exec >&-; exec \"$@\"", "bash", CONDIVO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Outcome outcome = Spawn(argv);
    EXPECT_EQ(outcome.status, 1) << arguments[0];
    // Status 1, with the system's text for EBADF on standard error, line ending CR LF.
    EXPECT_EQ(outcome.err, "Cannot write to standard output: " + TestSupport::SystemErrorText(EBADF) + "\r\n");
  }
  // Both the -c and the -d ran, so the share ends up unmounted.
  EXPECT_TRUE(NoShareMounted()) << "-c mounted and -d unmounted, both with no one to tell";
}

// Last: it leaves a gvfsd that the test itself did not start.
TEST_F(GvfsSession, ZMountsThatOutliveGvfsdAreWaitedForByTheRunThatRestartsIt) {
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Line("Connesso a  \"" + Docs + "\""));
  int gvfsd = OwnerOf("org.gtk.vfs.Daemon");
  ASSERT_GT(gvfsd, 0);
  // Killed outright, so the share's mount outlives the gvfsd that made it.
  kill(gvfsd, SIGKILL);
  // Waits up to 100 × 10 ms, about 1 s, for the name to lose its owner.
  for (int k = 0; k < 100 && OwnerOf("org.gtk.vfs.Daemon") > 0; ++k) usleep(10000);
  ASSERT_LE(OwnerOf("org.gtk.vfs.Daemon"), 0) << "gvfsd did not go";
  auto start = Clock::now();
  // This -d meets no gvfsd, yet must still find the surviving mount and remove it.
  Outcome disconnect = Condivo({"-d", Docs});
  std::cout << "-d after gvfsd was killed: " << disconnect.out << " after " << Since(start).count() << " ms\n";
  EXPECT_EQ(disconnect.out, Line("Disconnesso da  " + Docs));
  EXPECT_TRUE(NoShareMounted()) << Mounts();
}

}  // namespace
