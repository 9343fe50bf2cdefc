/*
 * Helpers for tests of the program against gvfs and a Samba server, both started in the services
 * folder that CONDIVO_SERVICES names. The helpers run commands under that folder's session
 * environment, query mounts and D-Bus owners through gdbus and gio, find session processes by
 * scanning /proc environments, and wait on conditions by polling. Scoped types each undo their
 * effect in the destructor: Frozen keeps processes stopped, HeldThread keeps one thread under
 * ptrace, SilentBus keeps a socket that accepts but never answers, and PrivateSession keeps a
 * separate bus and runtime folder. GvfsSession::SetUp enters the services' network, checks the
 * services, copies the session environment into this process and unmounts leftover shares;
 * TearDown unmounts again.
 */
#include "GvfsTest.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "TestFolder.h"
#include "TestText.h"

namespace GvfsTest {
namespace {

// Every process whose environment holds `entry`.
std::vector<int> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<int> pids;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = process.path().filename();
    // Only numeric entries under /proc are processes; names such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The file holds NUL-separated NAME=value entries. A file that cannot be read, such as another
    // user's process or one that has ended, gives no entries and is skipped.
    std::ifstream in(process.path() / "environ", std::ios::binary);
    for (std::string variable; std::getline(in, variable, '\0');)
      if (variable == entry) {
        // The whole entry must match, so XDG_RUNTIME_DIR=/a does not match a process whose folder
        // is /a/b.
        pids.push_back(std::stoi(name));
        break;
      }
  }
  return pids;
}

// The processes of the session whose XDG_RUNTIME_DIR is given that run
// the program `name` (as /proc/PID/comm has it).
std::vector<int> SessionProcessesNamed(const std::string& name, const std::string& runtimeDir) {
  std::vector<int> pids;
  for (int pid : ProcessesWithEnvironment("XDG_RUNTIME_DIR=" + runtimeDir))
    if (ReadLine("/proc/" + std::to_string(pid) + "/comm") == name) pids.push_back(pid);
  return pids;
}

}  // namespace

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool InServicesNetwork() {
  // The lambda runs only on the first call, and its result is kept for the whole process. setns
  // moves only the calling thread; threads and programs started afterwards inherit the namespace,
  // which is why SetUp calls this before any thread starts.
  static const bool entered = [] {
    std::string path = Services() + "/netns";
    if (Services().empty() || !std::filesystem::exists(path)) return false;
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Returns false when there is no netns file, so SetUp compares the result with whether that
    // file exists.
    bool done = handle >= 0 && setns(handle, CLONE_NEWNET) == 0;
    if (handle >= 0) close(handle);
    return done;
  }();
  return entered;
}

std::string Services() {
  const char* folder = std::getenv("CONDIVO_SERVICES");
  return folder ? folder : "";
}

std::string Program() { return CONDIVO_PROGRAM; }

const Environment& Session() {
  // The file is read once, on first use, and the result is kept for the rest of the process.
  static const Environment changes = ProcessTest::EnvironmentChangesOf(Services() + "/env.sh");
  return changes;
}

ProcessTest::Running StartInSession(const std::vector<std::string>& argv, const Environment& changes) {
  ProcessTest::Options options;
  // Starts from the session's variables, and the caller's changes override them name by name.
  options.environment = Session();
  for (const auto& [name, value] : changes) options.environment[name] = value;
  options.timeout = seconds(60);
  return ProcessTest::Start(argv, options);
}

Outcome Spawn(const std::vector<std::string>& argv, const Environment& changes) {
  return StartInSession(argv, changes).Wait();
}

ProcessTest::Running StartCondivo(std::vector<std::string> arguments, const Environment& changes) {
  arguments.insert(arguments.begin(), Program());
  return StartInSession(arguments, changes);
}

Outcome Condivo(std::vector<std::string> arguments, const Environment& changes) {
  return StartCondivo(std::move(arguments), changes).Wait();
}

std::vector<Outcome> InParallel(const std::vector<std::vector<std::string>>& runs) {
  std::vector<std::future<Outcome>> started;
  for (const auto& arguments : runs)
    started.push_back(std::async(std::launch::async, [arguments] { return Condivo(arguments); }));
  std::vector<Outcome> outcomes;
  for (auto& run : started) outcomes.push_back(run.get());
  return outcomes;
}

std::size_t Count(const std::vector<Outcome>& outcomes, const std::string& out) {
  std::size_t n = 0;
  for (const Outcome& outcome : outcomes) n += outcome.out == out;
  return n;
}

std::string Encode(const std::string& clear) {
  Outcome outcome = Condivo({"-p", clear});
  std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
  // A failed run records a test failure and returns an empty string; the test itself keeps going.
  EXPECT_TRUE(encoded) << outcome.out;
  return encoded.value_or("");
}

std::string Mounts(const Environment& changes) {
  return Spawn({"/usr/bin/gdbus", "call", "--session", "--dest", "org.gtk.vfs.Daemon", "--object-path",
                "/org/gtk/vfs/mounttracker", "--method", "org.gtk.vfs.MountTracker.ListMounts2", "false"},
               changes)
      .out;
}

// Looks for the text smb-share anywhere in the ListMounts2 reply. An empty reply, for example when
// gdbus fails, counts as nothing mounted.
bool NoShareMounted(const Environment& changes) { return Mounts(changes).find("smb-share") == std::string::npos; }

Outcome List(const std::string& uri) { return Spawn({"/usr/bin/gio", "list", uri}); }

Outcome UnmountWithin(const std::string& uri, const Environment& changes) {
  Outcome last;
  // Retries the unmount until it succeeds or UnmountBound passes, and keeps the last attempt's
  // outcome for the caller to report.
  WaitUntil([&] { return (last = Spawn({"/usr/bin/gio", "mount", "-u", uri}, changes)).status == 0; }, UnmountBound);
  return last;
}

std::string FusePath(const std::string& mountName) { return Services() + "/xdg/gvfs/" + mountName; }

int OpenThroughFuse(const std::string& path) {
  int descriptor = -1;
  // The FUSE view can lag behind the mount, so open is retried within FuseCatchUpBound. Returns -1
  // if it never succeeds; otherwise the caller owns the descriptor.
  WaitUntil([&] { return (descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC)) >= 0; }, FuseCatchUpBound);
  return descriptor;
}

milliseconds Since(Clock::time_point start) { return std::chrono::duration_cast<milliseconds>(Clock::now() - start); }

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  std::string word;
  // Only whole words made of digits count: "42," is skipped, which is why OwnerOf blanks
  // punctuation first.
  while (in >> word)
    if (word.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(std::stoi(word));
  return numbers;
}

bool Listening(const std::string& address, int port) {
  // Uses bash's /dev/tcp redirection, whose connect succeeds only when something is listening on
  // that port.
  return ProcessTest::Run({"/bin/bash", "-c", "exec 3<>/dev/tcp/" + address + "/" + std::to_string(port)}).status == 0;
}

int OwnerOf(const std::string& name, const Environment& changes) {
  std::string reply =
      Spawn({"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name},
            changes)
          .out;
  // A reply such as "(uint32 1234,)" becomes " uint32 1234  ". The word uint32 contains letters
  // and is skipped, so the pid is the last number found. With no reply the result is -1.
  for (char& c : reply)
    if (c == '(' || c == ',' || c == ')') c = ' ';
  std::vector<int> numbers = Numbers(reply);
  return numbers.empty() ? -1 : numbers.back();
}

std::vector<int> ServerProcesses() {
  std::vector<int> pids = Numbers(ReadLine(Services() + "/samba/pid/smbd.pid"));
  // The loop goes by index because pids grows during it. Each child found is searched for children
  // in turn, which collects the whole tree under smbd, breadth first.
  for (std::size_t k = 0; k < pids.size(); ++k) {
    std::vector<int> children = Numbers(Spawn({"/usr/bin/pgrep", "-P", std::to_string(pids[k])}).out);
    pids.insert(pids.end(), children.begin(), children.end());
  }
  return pids;
}

void EndStalledConnections() {
  for (int pid : ServerProcesses()) {
    std::string stat = ReadLine("/proc/" + std::to_string(pid) + "/stat");
    // The name in stat is wrapped in parentheses, so "(sleep) " matches only processes named
    // exactly sleep.
    if (stat.find("(sleep) ") == std::string::npos) continue;
    // After the last ')' come the state and then the parent pid. Splitting at the last ')' keeps a
    // name that contains spaces or brackets from shifting the fields.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    int parent = 0;
    // parent > 1 keeps init, and a parse that left parent at 0, from being killed.
    if (fields >> state >> parent && parent > 1) kill(parent, SIGKILL);  // the connection's server process
    kill(pid, SIGKILL);
  }
}

std::vector<int> SmbBackendsOfTheSession(const std::string& runtimeDir) {
  // An empty runtimeDir means the shared session's folder.
  return SessionProcessesNamed("gvfsd-smb", runtimeDir.empty() ? Services() + "/xdg" : runtimeDir);
}

std::vector<std::string> RunningCommandLines() {
  std::vector<std::string> lines;
  std::error_code error;
  for (int pid : ProcessesWithEnvironment("CONDIVO_SERVICES=" + Services())) {
    std::filesystem::path entry = "/proc/" + std::to_string(pid);
    // Keeps only processes whose executable is the program itself. A link that cannot be read
    // gives an empty path, which never matches.
    if (std::filesystem::read_symlink(entry / "exe", error) != Program()) continue;
    std::ifstream in(entry / "cmdline");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // cmdline separates arguments with NULs, so "condivo\0-p\0x\0" becomes "condivo -p x " with a
    // trailing space.
    for (char& c : bytes)
      if (c == '\0') c = ' ';
    lines.push_back(bytes);
  }
  return lines;
}

bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
  // done is checked first, so a condition that already holds returns at once. Otherwise it is
  // polled every 20 ms, and the result is false once a failed check comes after limit has passed.
  for (auto start = Clock::now(); !done();) {
    if (Clock::now() - start > limit) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

Frozen::Frozen(std::vector<int> stopped) : pids(std::move(stopped)) {
  // SIGSTOP cannot be caught or ignored, so each process stays stopped until the destructor sends
  // SIGCONT.
  for (int pid : pids) kill(pid, SIGSTOP);
}

Frozen::~Frozen() {
  for (int pid : pids) kill(pid, SIGCONT);
}

HeldThread::HeldThread(int pid, const std::string& name) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    if (ReadLine(task.path() / "comm") != name) continue;
    int found = std::stoi(task.path().filename());
    int status = 0;
    // PTRACE_SEIZE attaches without stopping the thread. PTRACE_INTERRUPT then stops only this
    // thread, and waitpid needs __WALL to wait for a thread that is not a child process.
    if (ptrace(PTRACE_SEIZE, found, nullptr, nullptr) != 0) return;
    if (ptrace(PTRACE_INTERRUPT, found, nullptr, nullptr) == 0 && waitpid(found, &status, __WALL) == found &&
        WIFSTOPPED(status)) {
      tid = found;
      return;
    }
    // If the stop is not confirmed, detaching lets the thread run on. tid is not set here, so the
    // destructor does nothing.
    ptrace(PTRACE_DETACH, found, nullptr, nullptr);
    // Only the first thread with a matching name is tried.
    return;
  }
}

HeldThread::~HeldThread() {
  if (tid > 0) ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
}

int FuseView() {
  std::vector<int> views = SessionProcessesNamed("gvfsd-fuse", Services() + "/xdg");
  return views.empty() ? -1 : views.front();
}

bool ViewLists(const std::string& mountName) {
  std::error_code error;
  // FusePath("") is the gvfs folder itself. A missing folder leaves the loop empty and gives
  // false.
  for (const auto& entry : std::filesystem::directory_iterator(FusePath(""), error))
    if (entry.path().filename() == mountName) return true;
  return false;
}

SilentBus::SilentBus(std::string where) : path(std::move(where)) {
  // Removes a socket file left by an earlier run, which would otherwise make bind fail.
  unlink(path.c_str());
  listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  EXPECT_EQ(listen(listener, 16), 0);
  acceptor = std::thread([this] {
    // Connections are accepted and held open but never read or answered, so a client waits for
    // replies that never come. The loop ends when accept4 fails, which the destructor's shutdown
    // brings about.
    for (int fd; (fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) accepted.push_back(fd);
  });
}

SilentBus::~SilentBus() {
  // shutdown must come before join, because it makes the blocked accept4 return and ends the
  // thread. accepted is read only after join, once the thread no longer touches it.
  shutdown(listener, SHUT_RDWR);
  acceptor.join();
  close(listener);
  for (int fd : accepted) close(fd);
  unlink(path.c_str());
}

PrivateSession::PrivateSession(const std::string& deniedBusMethod, View view) {
  // A folder of its own each: what a former one left dying is not taken
  // for this one's.
  static std::atomic<int> made{0};
  // The pid plus a per-process counter makes the folder unique both across test processes and
  // across sessions within one process.
  runtimeDir = Services() + "/private-" + std::to_string(getpid()) + "-" + std::to_string(++made);
  std::filesystem::remove_all(runtimeDir);
  std::filesystem::create_directories(runtimeDir);
  std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
  std::string config = Services() + "/dbus/services.conf";
  if (!deniedBusMethod.empty()) {
    std::ifstream in(config);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Inserts a deny rule before the first </policy>, so the bus refuses calls to that method of
    // its own interface. The edited copy is used in place of the shared file.
    text.insert(
        text.find("</policy>"),
        "<deny send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\" send_member=\"" +
            deniedBusMethod + "\"/>\n");
    config = runtimeDir + "/bus.conf";
    std::ofstream(config) << text;
  }
  // The private session's bus configuration, listening here instead; the
  // bus hands its environment on to gvfsd, which then starts a FUSE view or
  // none.
  std::optional<std::string> noView;
  // GVFS_DISABLE_FUSE is set only for View::None; nullopt removes the variable, the same way SetUp
  // treats it.
  if (view == View::None) noView = "1";
  // With --fork the command returns once the bus is running. The two print options put the address
  // and then the pid on stdout, one per line, and the lines below read them in that order.
  Outcome bus = Spawn(
      {"/usr/bin/dbus-daemon", "--config-file=" + config, "--address=unix:dir=" + runtimeDir, "--fork",
       "--print-address=1", "--print-pid=1"},
      {{"XDG_RUNTIME_DIR", runtimeDir}, {"GVFS_DISABLE_FUSE", noView}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
  std::istringstream printed(bus.out);
  std::string pid;
  if (bus.status == 0 && std::getline(printed, address) && std::getline(printed, pid) && !pid.empty())
    busPid = std::stoi(pid);
  else
    address.clear();
  EXPECT_FALSE(address.empty()) << "a private session bus did not start: " << bus.err;
}

PrivateSession::~PrivateSession() {
  // The bus, gvfsd and its backends all carry this session's folder.
  std::vector<int> pids = ProcessesWithEnvironment("XDG_RUNTIME_DIR=" + runtimeDir);
  for (int pid : pids) kill(pid, SIGKILL);
  if (busPid > 0) kill(busPid, SIGKILL);
  WaitUntil([&] {
    for (int pid : pids)
      if (ReadLine("/proc/" + std::to_string(pid) + "/stat").find(") Z") == std::string::npos && kill(pid, 0) == 0)
        return false;
    return true;
  });
  // A view whose server was killed stays mounted, its connection dead.
  std::string view = runtimeDir + "/gvfs";
  if (IsMountPoint(view)) {
    // MNT_DETACH unmounts lazily, which works even while the dead connection is still referenced.
    // The folder can only be removed after this.
    EXPECT_EQ(umount2(view.c_str(), MNT_DETACH), 0) << view << ": " << std::strerror(errno);
  }
  std::error_code error;
  std::filesystem::remove_all(runtimeDir, error);
  EXPECT_FALSE(error) << "the private session's folder stays: " << runtimeDir << ": " << error.message();
}

Environment PrivateSession::Changes() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", address}, {"XDG_RUNTIME_DIR", runtimeDir}};
}

// gvfsd's pid is found as the owner of its well-known name on the private bus.
int PrivateSession::Gvfsd() const { return OwnerOf("org.gtk.vfs.Daemon", Changes()); }

int PrivateSession::FuseView() const {
  std::vector<int> views = SessionProcessesNamed("gvfsd-fuse", runtimeDir);
  return views.empty() ? -1 : views.front();
}

bool IsMountPoint(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    // The fifth field of mountinfo is the mount point. Paths there have spaces escaped, so a path
    // containing a space never matches.
    if (fields >> id >> parent >> device >> root >> point && point == path) return true;
  }
  return false;
}

void GvfsSession::SetUp() {
  ASSERT_FALSE(Services().empty())
      << "CONDIVO_SERVICES is not set: run the tests with ctest, whose fixture starts the services, or "
         "start tests/services/linux-start.sh and set it to the folder it prints";
  // First, before any thread: the threads and programs started after it
  // then share the services' loopback.
  ASSERT_EQ(InServicesNetwork(), std::filesystem::exists(Services() + "/netns"))
      << "cannot enter the services' network namespace " << Services() << "/netns";
  ASSERT_TRUE(Listening("127.0.0.1", 445)) << "no smbd on 127.0.0.1:445";
  ASSERT_FALSE(ReadLine(Services() + "/dbus/address").empty()) << "no private session bus";
  ASSERT_TRUE(Session().contains("DBUS_SESSION_BUS_ADDRESS")) << "no session in " << Services() << "/env.sh";
  // Copies the session's variables into this process and removes those the session unsets. Library
  // calls made here, and children that inherit this environment, then use the services' session.
  for (const auto& [name, value] : Session()) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // Each test starts with no share mounted.
  UnmountAll();
}

void GvfsSession::TearDown() { UnmountAll(); }

// A forced unmount is not refused for open files; a share still listed
// after it is a failure of the step, said as such.
void GvfsSession::UnmountAll() {
  if (Services().empty() || NoShareMounted()) return;
  Outcome last;
  bool done = WaitUntil(
      [&] {
        // The force-unmount of every smb mount is repeated while a share is still listed, up to
        // UnmountBound.
        last = Spawn({"/usr/bin/gio", "mount", "-f", "-s", "smb"});
        return NoShareMounted();
      },
      UnmountBound);
  EXPECT_TRUE(done) << "unmounting every share (gio mount -f -s smb) left some for " << UnmountBound.count()
                    << " s: " << last.err << Mounts();
}

}  // namespace GvfsTest
