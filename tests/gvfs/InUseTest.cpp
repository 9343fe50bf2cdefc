// A disconnect without force never cuts a share in use, whoever uses it
// and however: a file being written through GIO, a mapping whose
// descriptor is closed, a program running from the share, a file held by a
// process whose descriptors no one else can read. A file open on another
// share of the same server does not count.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BackendChannels.h"
#include "Bounds.h"
#include "GvfsTest.h"
#include "NetCalls.h"
#include "ProcessWalk.h"
#include "Session.h"
#include "Win32Api.h"

using namespace GvfsTest;

namespace {

const std::string DocsMount = "smb-share:server=127.0.0.1,share=docs,user=alice";
const std::string OpenFiles = "ERROR_OPEN_FILES";

std::string Connected(const std::string& host) { return Line("Connesso a  \"" + host + "\""); }
std::string Disconnected(const std::string& host) { return Line("Disconnesso da  " + host); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool StillMounted() { return List("smb://alice@127.0.0.1/docs").status == 0; }

// A -d of docs, timed, printed for the record.
Outcome TimedDisconnect(const std::string& what, const std::string& host = Docs) {
  auto start = Clock::now();
  Outcome outcome = Condivo({"-d", host});
  std::cout << what << ": " << outcome.out << " after " << Since(start).count() << " ms\n";
  return outcome;
}

class GvfsInUse : public GvfsSession {
 protected:
  void SetUp() override {
    GvfsSession::SetUp();
    ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Connected(Docs));
  }
};

// -d run from a network namespace of its own: the bus through its socket
// file, the kernel's socket table without the backend's sockets in it.
Outcome DisconnectFromAnotherNetwork() {
  return Spawn({"/usr/bin/unshare", "--net", Program(), "-d", Docs},
               {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Services() + "/dbus/outside"}});
}

// A process whose working folder is `folder`, until it is ended.
struct Resident {
  pid_t pid = -1;
  explicit Resident(const std::string& folder) {
    pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(1);
      for (;;) pause();
    }
    std::string cwd = "/proc/" + std::to_string(pid) + "/cwd";
    EXPECT_TRUE(WaitUntil([&] {
      std::error_code error;
      return !std::filesystem::read_symlink(cwd, error).empty();
    })) << "no working folder in "
        << folder;
  }
  ~Resident() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  Resident(const Resident&) = delete;
  Resident& operator=(const Resident&) = delete;
};

// The -d looks from this namespace, or from another one, whose socket table
// cannot show the writer's channel: that one counts as in use.
TEST_F(GvfsInUse, AFileStillBeingWrittenThroughGioKeepsTheShareAndTheWriterFinishes) {
  for (bool fromOutside : {false, true}) {
    SCOPED_TRACE(fromOutside ? "-d from another network namespace" : "-d from the services' namespace");
    std::string first(256 * 1024, 'a'), second(256 * 1024, 'b');
    std::string target = Services() + "/share/docs/written.bin";
    std::filesystem::remove(target);
    // A writer cut off is a failed write here, not the end of the test.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    FILE* writer = popen("exec gio save smb://alice@127.0.0.1/docs/written.bin", "w");
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(std::fwrite(first.data(), 1, first.size(), writer), first.size());
    std::fflush(writer);
    // The write stream is open once the server has the file.
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(target); }));
    auto start = Clock::now();
    Outcome busy = fromOutside ? DisconnectFromAnotherNetwork() : Condivo({"-d", Docs});
    std::cout << "-d while gio save writes" << (fromOutside ? ", from another network namespace" : "") << ": "
              << busy.out << " after " << Since(start).count() << " ms\n";
    EXPECT_EQ(busy.out, Line(OpenFiles)) << busy.err;
    EXPECT_EQ(busy.status, 0);
    EXPECT_TRUE(StillMounted());
    EXPECT_EQ(std::fwrite(second.data(), 1, second.size(), writer), second.size());
    EXPECT_EQ(std::fflush(writer), 0);
    EXPECT_EQ(pclose(writer), 0) << "the writer failed";
    sigaction(SIGPIPE, &before, nullptr);
    std::string held = ReadAll(target);
    EXPECT_TRUE(held == first + second) << "the server must hold the whole file; it holds " << held.size() << " bytes";
  }
  // From outside, even an idle share cannot be shown idle.
  EXPECT_EQ(DisconnectFromAnotherNetwork().out, Line(OpenFiles));
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

// The working folder is found by the FUSE view's device, whatever path
// reaches it; one in another mount's folder of the view does not count.
TEST_F(GvfsInUse, AWorkingFolderReachedThroughABindMountKeepsTheShare) {
  const std::string dock = "\\\\127.0.0.1\\dock";
  ASSERT_EQ(Condivo({"-c", dock, "alice", alice}).out, Connected(dock));
  std::string bound = Services() + "/bound-" + std::to_string(getpid());
  std::filesystem::create_directories(bound);
  std::string sub = FusePath(DocsMount) + "/sub";
  ASSERT_TRUE(WaitUntil([&] { return access(sub.c_str(), R_OK) == 0; })) << sub;
  ASSERT_EQ(Spawn({"/usr/bin/mount", "--bind", sub, bound}).status, 0);
  {
    Resident inDock(FusePath("smb-share:server=127.0.0.1,share=dock,user=alice"));
    Resident throughBind(bound);
    Outcome busy = TimedDisconnect("-d with a working folder in a bind mount of the share");
    EXPECT_EQ(busy.out, Line(OpenFiles));
    EXPECT_TRUE(StillMounted());
  }
  EXPECT_EQ(Spawn({"/usr/bin/umount", bound}).status, 0);
  std::filesystem::remove(bound);
  {
    Resident inDock(FusePath("smb-share:server=127.0.0.1,share=dock,user=alice"));
    EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs)) << "a working folder in dock counted for docs";
  }
  EXPECT_EQ(Condivo({"-d", dock}).out, Disconnected(dock));
}

// A process in a mount namespace of its own (unshare -m), its working
// folder a bind mount it made there: the view's folders say nothing of
// where it is, the kernel's record of its mount does.
struct BoundElsewhere {
  pid_t pid = -1;
  // source bound over target, then the working folder; no source: the
  // working folder is target, in that namespace's copy of the view.
  BoundElsewhere(const std::string& source, const std::string& target) {
    const std::string script = R"(if [ -n "$1" ]; then mount --bind "$1" "$2" || exit 1; fi
                                  cd "$2" && exec sleep 60)";
    pid = fork();
    if (pid == 0) {
      execl("/usr/bin/unshare", "unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script.c_str(), "sh",
            source.c_str(), target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string comm = "/proc/" + std::to_string(pid) + "/comm";
    EXPECT_TRUE(WaitUntil([&] { return ReadLine(comm) == "sleep"; })) << "no working folder at " << target;
  }
  ~BoundElsewhere() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  BoundElsewhere(const BoundElsewhere&) = delete;
  BoundElsewhere& operator=(const BoundElsewhere&) = delete;
};

TEST_F(GvfsInUse, AWorkingFolderBoundInAPrivateMountNamespaceIsPlacedByItsMount) {
  const std::string dock = "\\\\127.0.0.1\\dock";
  ASSERT_EQ(Condivo({"-c", dock, "alice", alice}).out, Connected(dock));
  const std::string docs = FusePath(DocsMount);
  const std::string docks = FusePath("smb-share:server=127.0.0.1,share=dock,user=alice");
  const std::string view = std::filesystem::path(docs).parent_path();
  ASSERT_TRUE(WaitUntil([&] { return access((docs + "/sub").c_str(), R_OK) == 0; })) << docs;
  struct Case {
    const char* what;
    std::string source, target;
    bool inUse;
  } cases[] = {
      {"docs bound over the view's own folder", docs, view, true},
      {"docs bound over dock's folder", docs, docks, true},
      {"docs/sub bound over dock's folder", docs + "/sub", docks, true},
      // Reached through that namespace's copy of the view: where that copy is
      // mounted is said from a root that is not ours.
      {"dock's folder, in the namespace's copy of the view", "", docks, true},
      {"dock bound over the view's own folder", docks, view, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      BoundElsewhere resident(c.source, c.target);
      Outcome outcome = TimedDisconnect(std::string("-d with a working folder of ") + c.what);
      EXPECT_EQ(outcome.out, c.inUse ? Line(OpenFiles) : Disconnected(Docs)) << outcome.err;
    }
    if (!StillMounted()) {
      ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Connected(Docs));
    }
  }
  EXPECT_EQ(Condivo({"-d", dock}).out, Disconnected(dock));
}

// -d in a PID namespace of its own (unshare -p --mount-proc) where
// processes have the numbers the bus gives for itself and for the backend:
// those are the bus's, in another namespace, and name other processes
// here. A file of the share is held open outside.
TEST_F(GvfsInUse, ABackendPidFromAnotherPidNamespaceNamesNoProcessHere) {
  std::vector<int> backends;
  ASSERT_TRUE(WaitUntil([&] { return (backends = SmbBackendsOfTheSession()).size() == 1; }))
      << backends.size() << " SMB backends for one mount";
  int bus = OwnerOf("org.freedesktop.DBus");
  ASSERT_GT(bus, 1);
  ASSERT_NE(bus, backends.front());
  int held = OpenThroughFuse(FusePath(DocsMount) + "/hello.txt");
  ASSERT_GE(held, 0);
  // Numbers are given out upwards: the lower one first.
  const std::string script = R"(
    condivo=$1; shift
    for number in "$@"; do
      echo $((number - 1)) >/proc/sys/kernel/ns_last_pid
      sleep 60 &
      echo "pid $!"
    done
    "$condivo" -d '\\127.0.0.1\docs'
    kill $(jobs -p))";
  std::vector<std::string> numbers{std::to_string(std::min(bus, backends.front())),
                                   std::to_string(std::max(bus, backends.front()))};
  Outcome run = Spawn({"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "/bin/sh", "-c", script, "sh", Program(),
                       numbers[0], numbers[1]});
  std::cout << "-d in another PID namespace: " << run.out;
  EXPECT_EQ(run.out, "pid " + numbers[0] + "\n" + "pid " + numbers[1] + "\n" + Line(OpenFiles)) << run.err;
  EXPECT_TRUE(StillMounted());
  char first = 0;
  EXPECT_EQ(pread(held, &first, 1, 0), 1) << "the held file was cut";
  close(held);
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

// A session of its own whose XDG_RUNTIME_DIR is a symbolic link: gvfsd
// gives the view's folder by the link, the kernel a working folder by its
// real path.
TEST_F(GvfsInUse, AWorkingFolderInASessionWhoseRuntimeFolderIsALinkKeepsTheShare) {
  const std::string own = Services() + "/linked-" + std::to_string(getpid());
  std::filesystem::remove_all(own);
  std::filesystem::create_directories(own + "/real-xdg");
  std::filesystem::create_directories(own + "/bus");
  std::filesystem::permissions(own + "/real-xdg", std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(own + "/real-xdg", own + "/xdg");
  std::string config = ReadAll(Services() + "/dbus/services.conf");
  std::string listen = "<listen>unix:dir=" + own + "/bus</listen>";
  for (std::size_t at; (at = config.find("<listen>")) != std::string::npos;)
    config.replace(at, config.find("</listen>", at) + 9 - at, "");
  config.replace(config.find("<servicedir>"), 0, listen);
  std::ofstream(own + "/bus.conf") << config;
  const std::string script = R"(
    condivo=$1 encoded=$2
    "$condivo" -c '\\127.0.0.1\docs' alice "$encoded"
    folder="$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=docs,user=alice/sub"
    for i in $(seq 250); do [ -r "$folder/inner.txt" ] && break; sleep 0.02; done
    (cd "$folder" && exec sleep 60) &
    resident=$!
    for i in $(seq 250); do case $(readlink "/proc/$resident/cwd") in */sub) break;; esac; sleep 0.02; done
    "$condivo" -d '\\127.0.0.1\docs'
    kill "$resident"; wait "$resident"
    "$condivo" -d '\\127.0.0.1\docs'
  )";
  Outcome run = Spawn({"/usr/bin/dbus-run-session", "--config-file=" + own + "/bus.conf", "--", "/bin/bash", "-c",
                       script, "bash", Program(), alice},
                      {{"XDG_RUNTIME_DIR", own + "/xdg"}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
  Spawn({"/bin/sh", "-c", "mountpoint -q \"$0\" && { fusermount3 -u \"$0\" || umount -l \"$0\"; }; true",
         own + "/real-xdg/gvfs"});
  std::error_code error;
  std::filesystem::remove_all(own, error);
  std::cout << run.out;
  EXPECT_EQ(run.out, Connected(Docs) + Line(OpenFiles) + Disconnected(Docs)) << run.err;
}

// What a process keeps of docs/sub once the view's mount point no longer
// leads to the view.
enum class Hold { WorkingFolder, PathDescriptor, FolderDescriptor, Root };
enum class Hide { Tmpfs, EmptyFolder, Detached };

const char* Named(Hold hold) {
  switch (hold) {
    case Hold::WorkingFolder: return "a working folder";
    case Hold::PathDescriptor: return "an O_PATH descriptor";
    case Hold::FolderDescriptor: return "a folder descriptor";
    case Hold::Root: return "a root (chroot)";
  }
  return "";
}

const char* Named(Hide hide) {
  switch (hide) {
    case Hide::Tmpfs: return "a tmpfs mounted over the view";
    case Hide::EmptyFolder: return "an empty folder bound over the view";
    case Hide::Detached: return "the view detached (umount -l)";
  }
  return "";
}

// A child in a mount namespace of its own (unshare -m) that takes hold of
// docs/sub through the view, then hides the view there. Told to go on, it
// reads sub/inner.txt through what it holds: exit 0 when that still reads.
struct HiddenView {
  pid_t pid = -1;
  int ready[2] = {-1, -1}, go[2] = {-1, -1};
  HiddenView(const std::string& view, const std::string& empty, Hold hold, Hide hide) {
    const std::string sub = FusePath(DocsMount) + "/sub";
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid = fork();
    if (pid == 0) {
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(1);
      int outside = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      int folder = open(sub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      int path = open(sub.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (outside < 0 || folder < 0 || path < 0) _exit(2);
      int hidden = hide == Hide::Tmpfs         ? mount("cover", view.c_str(), "tmpfs", 0, "size=64k")
                   : hide == Hide::EmptyFolder ? mount(empty.c_str(), view.c_str(), nullptr, MS_BIND, nullptr)
                                               : umount2(view.c_str(), MNT_DETACH);
      if (hidden != 0) _exit(3);
      int through = AT_FDCWD;
      const char* name = "inner.txt";
      switch (hold) {
        case Hold::WorkingFolder:
          if (fchdir(folder) != 0) _exit(4);
          close(folder);
          close(path);
          break;
        case Hold::PathDescriptor:
          close(folder);
          through = path;
          break;
        case Hold::FolderDescriptor:
          close(path);
          through = folder;
          break;
        case Hold::Root:
          // The root in the share, the working folder outside it.
          if (fchdir(folder) != 0 || chroot(".") != 0 || fchdir(outside) != 0) _exit(4);
          close(folder);
          close(path);
          name = "/inner.txt";
          break;
      }
      close(outside);
      close(ready[0]);
      close(go[1]);
      (void)!write(ready[1], "r", 1);
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(5);
      int file = openat(through, name, O_RDONLY | O_CLOEXEC);
      _exit(file >= 0 && read(file, &byte, 1) == 1 ? 0 : 10);
    }
    close(ready[1]);
    close(go[0]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the child could not take hold of the share and hide the view";
  }
  // Whether what it holds still reads the share.
  bool StillReads() {
    (void)!write(go[1], "g", 1);
    close(go[1]);
    go[1] = -1;
    int status = 0;
    bool ended = waitpid(pid, &status, 0) == pid;
    pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~HiddenView() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {ready[0], go[1]})
      if (fd >= 0) close(fd);
  }
  HiddenView(const HiddenView&) = delete;
  HiddenView& operator=(const HiddenView&) = delete;
};

// The view's mount point hidden, in -d's own mount namespace or only in
// the holder's: what a process holds through the view is still the
// share's. -d in the holder's namespace runs there through nsenter.
TEST_F(GvfsInUse, AShareHeldThroughAViewItsPathNoLongerLeadsToKeepsTheShare) {
  const std::string view = FusePath("");
  const std::string empty = Services() + "/empty-" + std::to_string(getpid());
  std::filesystem::create_directories(empty);
  ASSERT_TRUE(WaitUntil([&] { return access((FusePath(DocsMount) + "/sub/inner.txt").c_str(), R_OK) == 0; }));
  for (Hide hide : {Hide::Tmpfs, Hide::EmptyFolder, Hide::Detached}) {
    for (Hold hold : {Hold::WorkingFolder, Hold::PathDescriptor, Hold::FolderDescriptor, Hold::Root}) {
      for (bool inHoldersNamespace : {true, false}) {
        std::string what = std::string(Named(hold)) + " in docs, " + Named(hide) +
                           (inHoldersNamespace ? ", -d in that namespace" : ", -d outside it");
        SCOPED_TRACE(what);
        Outcome outcome;
        bool reads = false;
        {
          HiddenView holder(view, empty, hold, hide);
          ASSERT_GT(holder.pid, 0);
          auto start = Clock::now();
          outcome = inHoldersNamespace
                        ? Spawn({"/usr/bin/nsenter", "--mount=/proc/" + std::to_string(holder.pid) + "/ns/mnt",
                                 Program(), "-d", Docs})
                        : Condivo({"-d", Docs});
          std::cout << "-d with " << what << ": " << outcome.out << " after " << Since(start).count() << " ms\n";
          reads = holder.StillReads();
        }
        EXPECT_EQ(outcome.out, Line(OpenFiles)) << outcome.err;
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(reads) << "the holder's share was cut";
        if (!StillMounted()) {
          ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Connected(Docs));
          ASSERT_TRUE(WaitUntil([&] { return access((FusePath(DocsMount) + "/sub").c_str(), R_OK) == 0; }));
        }
      }
    }
  }
  // Only the holders' namespaces were changed: here the view is as it was.
  EXPECT_TRUE(ViewLists(DocsMount));
  std::filesystem::remove(empty);
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

// Processes that only sleep: enough of them that -d's walk of /proc is
// shared out over threads, the first holding many descriptors so that the
// walk lasts a while.
struct Crowd {
  std::vector<pid_t> pids;
  Crowd(int count, int descriptors) {
    for (int i = 0; i < count; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        rlimit limit{static_cast<rlim_t>(descriptors) + 64, static_cast<rlim_t>(descriptors) + 64};
        int null = open("/dev/null", O_RDONLY);
        if (i == 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0)
          for (int more = 0; more < descriptors && dup(null) >= 0; ++more) {
          }
        for (;;) pause();
      }
      if (pid > 0) pids.push_back(pid);
    }
  }
  ~Crowd() {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
};

// The state letter of each thread of a process (R, S, T, Z...).
std::string ThreadStates(pid_t pid) {
  std::string states;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string stat = ReadLine(task.path() / "stat");
    std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size()) states += stat[close + 2];
  }
  return states;
}

// The threads the walk of /proc starts beside the run's own, which exist
// only while a walk is under way.
int WalkHelpers(pid_t pid) {
  int named = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    if (ReadLine(task.path() / "comm") == LinuxNet::WalkThreadName) ++named;
  return named;
}

// A signal that comes while -d looks whether the share is in use (caught
// there: the run stopped while the walk's threads are still up) leaves the
// share mounted, however idle the walk finds it, and the run dies by it.
TEST_F(GvfsInUse, ASignalDuringTheInUseWalkLeavesTheShareMounted) {
  Crowd crowd(256, 50000);
  ASSERT_EQ(crowd.pids.size(), 256u);
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    ProcessTest::Running run = StartCondivo({"-d", Docs});
    std::string stat = "/proc/" + std::to_string(run.Pid()) + "/stat";
    auto ended = [&] {
      std::string line = ReadLine(stat);
      std::size_t close = line.rfind(')');
      return close == std::string::npos || line.substr(close + 2, 1) == "Z";
    };
    while (!caught && !ended()) {
      if (WalkHelpers(run.Pid()) <= 0) continue;
      kill(run.Pid(), SIGSTOP);
      EXPECT_TRUE(WaitUntil([&] { return ThreadStates(run.Pid()).find_first_not_of("TZ") == std::string::npos; }))
          << "the run did not stop";
      caught = WalkHelpers(run.Pid()) > 0;
      if (caught) kill(run.Pid(), SIGINT);
      kill(run.Pid(), SIGCONT);
    }
    Outcome outcome = run.Wait();
    std::cout << "-d, attempt " << attempt << (caught ? ", SIGINT during the walk: " : ", walk not caught: ")
              << (outcome.signal ? "signal " + std::to_string(outcome.signal) : outcome.out) << "\n";
    if (caught) {
      EXPECT_EQ(outcome.signal, SIGINT) << outcome.out << outcome.err;
      EXPECT_EQ(outcome.out, "");
      EXPECT_TRUE(StillMounted()) << "the share was disconnected after a signal during the walk";
    } else {
      ASSERT_EQ(outcome.out, Disconnected(Docs)) << outcome.err;
      ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Connected(Docs));
    }
  }
  ASSERT_TRUE(caught) << "the walk was never caught running in 20 runs";
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

// A session of its own whose gvfsd-fuse has gone (its view unmounted):
// gvfsd still names the share's folder in a view, and no server of that
// view can be found, so nothing shows the share idle.
TEST_F(GvfsInUse, AViewWhoseServerCannotBeFoundKeepsTheShare) {
  const std::string own = Services() + "/serverless-" + std::to_string(getpid());
  std::filesystem::remove_all(own);
  std::filesystem::create_directories(own + "/xdg");
  std::filesystem::create_directories(own + "/bus");
  std::filesystem::permissions(own + "/xdg", std::filesystem::perms::owner_all);
  std::string config = ReadAll(Services() + "/dbus/services.conf");
  for (std::size_t at; (at = config.find("<listen>")) != std::string::npos;)
    config.replace(at, config.find("</listen>", at) + 9 - at, "");
  config.replace(config.find("<servicedir>"), 0, "<listen>unix:dir=" + own + "/bus</listen>");
  std::ofstream(own + "/bus.conf") << config;
  const std::string script = R"(
    condivo=$1 encoded=$2
    view="$XDG_RUNTIME_DIR/gvfs"
    gio mount -l >/dev/null
    for i in $(seq 250); do mountpoint -q "$view" && break; sleep 0.02; done
    mountpoint -q "$view" && echo "view up"
    fusermount3 -u "$view"
    for i in $(seq 250); do pgrep -f "^/usr/libexec/gvfsd-fuse $view" >/dev/null || break; sleep 0.02; done
    pgrep -f "^/usr/libexec/gvfsd-fuse $view" >/dev/null || echo "server gone"
    "$condivo" -c '\\127.0.0.1\docs' alice "$encoded"
    gdbus call --session --dest org.gtk.vfs.Daemon --object-path /org/gtk/vfs/mounttracker \
      --method org.gtk.vfs.MountTracker.ListMounts2 false | grep -q "b'$view/smb-share:" && echo "folder named"
    "$condivo" -d '\\127.0.0.1\docs'
    gio mount -u smb://alice@127.0.0.1/docs && echo "unmounted"
  )";
  Outcome run = Spawn({"/usr/bin/dbus-run-session", "--config-file=" + own + "/bus.conf", "--", "/bin/bash", "-c",
                       script, "bash", Program(), alice},
                      {{"XDG_RUNTIME_DIR", own + "/xdg"}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
  Spawn({"/bin/sh", "-c", "mountpoint -q \"$0\" && { fusermount3 -u \"$0\" || umount -l \"$0\"; }; true",
         own + "/xdg/gvfs"});
  std::error_code error;
  std::filesystem::remove_all(own, error);
  std::cout << run.out;
  EXPECT_EQ(run.out, "view up\nserver gone\n" + Connected(Docs) + "folder named\n" + Line(OpenFiles) + "unmounted\n")
      << run.err;
}

// A file let go through the view just before -d looks: its last mapping
// gone while gvfsd-fuse is stopped, so that the backend's channel is still
// there when -d first looks, held by gvfsd-fuse alone. gvfsd-fuse goes on
// once -d's walk is seen running, and lets go of the file: -d looks at the
// channels again and disconnects. ERROR_OPEN_FILES is right only when the
// channel outlived the time -d looks again for after its walk.
TEST_F(GvfsInUse, ADisconnectJustAfterTheLastMappingWentWaitsForTheViewToLetGo) {
  Crowd crowd(256, 0);
  ASSERT_EQ(crowd.pids.size(), 256u);
  std::vector<int> backends;
  ASSERT_TRUE(WaitUntil([&] { return (backends = SmbBackendsOfTheSession()).size() == 1; }));
  const int backend = backends.front(), view = FuseView();
  ASSERT_GT(view, 0) << "no gvfsd-fuse";
  int held = OpenThroughFuse(FusePath(DocsMount) + "/hello.txt");
  ASSERT_GE(held, 0);
  void* mapped = mmap(nullptr, 1, PROT_READ, MAP_SHARED, held, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  EXPECT_NE(*static_cast<const char*>(mapped), '\0');
  close(held);
  auto channels = [&] {
    std::optional<LinuxNet::Channels> open = LinuxNet::OpenChannels(backend);
    return open ? open->size() : std::size_t{1000};
  };
  ASSERT_GT(channels(), 0u) << "the mapped file holds no channel";
  Outcome outcome;
  milliseconds seen{-1}, gone{-1};
  {
    Frozen frozen({view});
    ASSERT_TRUE(WaitUntil([&] { return ThreadStates(view).find_first_not_of("T") == std::string::npos; }))
        << "gvfsd-fuse did not stop";
    munmap(mapped, 1);
    ProcessTest::Running run = StartCondivo({"-d", Docs});
    auto start = Clock::now();
    std::string stat = "/proc/" + std::to_string(run.Pid()) + "/stat";
    bool walking = false;
    while (!walking && ReadLine(stat).find(") Z") == std::string::npos && !ReadLine(stat).empty() &&
           Since(start) < seconds(30))
      walking = WalkHelpers(run.Pid()) > 0;
    seen = Since(start);
    EXPECT_TRUE(walking) << "-d's walk was not seen running";
    kill(view, SIGCONT);
    WaitUntil([&] { return channels() == 0; }, seconds(10));
    gone = Since(start);
    outcome = run.Wait();
  }
  std::cout << "-d just after the last mapping went: " << outcome.out << " the walk seen at " << seen.count()
            << " ms, the channel gone at " << gone.count() << " ms\n";
  if (outcome.out == Line(OpenFiles)) {
    // The walk ended after it was seen, and the looks again last that long
    // from its end, one poll apart.
    EXPECT_GT(gone - seen, LinuxNet::Bounds::ClosingFiles - LinuxNet::Bounds::ClosingFilesPoll)
        << "in use at once, though the view let go in time";
  } else {
    EXPECT_EQ(outcome.out, Disconnected(Docs)) << outcome.err;
  }
}

TEST_F(GvfsInUse, AMappingWhoseDescriptorIsClosedKeepsTheShareAndStillReads) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::string contents = std::string(page, 'x') + std::string(page, 'y') + std::string(page, 'z');
  std::ofstream(Services() + "/share/docs/mapped.bin", std::ios::binary) << contents;
  std::string file = FusePath(DocsMount) + "/mapped.bin";
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  // The mapping lives in a child: were the share cut under it, its next
  // touch would end it with SIGBUS.
  pid_t child = fork();
  if (child == 0) {
    int fd = OpenThroughFuse(file);
    if (fd < 0) _exit(10);
    void* mapped = mmap(nullptr, contents.size(), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) _exit(11);
    const char* bytes = static_cast<const char*>(mapped);
    char was = bytes[0];
    (void)!write(ready[1], &was, 1);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(12);
    // The last page was never touched before.
    _exit(bytes[2 * page] == 'z' && bytes[page] == 'y' ? 0 : 13);
  }
  close(ready[1]);
  close(go[0]);
  char was = 0;
  ASSERT_EQ(read(ready[0], &was, 1), 1);
  EXPECT_EQ(was, 'x');
  Outcome busy = TimedDisconnect("-d with a mapping open");
  EXPECT_EQ(busy.out, Line(OpenFiles));
  EXPECT_TRUE(StillMounted());
  (void)!write(go[1], "g", 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                              : "exit " + std::to_string(WEXITSTATUS(status)));
  close(ready[0]);
  close(go[1]);
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

TEST_F(GvfsInUse, AProgramRunningFromTheShareKeepsIt) {
  std::filesystem::copy_file("/bin/sleep", Services() + "/share/docs/sleeper",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(Services() + "/share/docs/sleeper", std::filesystem::perms::all);
  std::string program = FusePath(DocsMount) + "/sleeper";
  ASSERT_TRUE(WaitUntil([&] { return access(program.c_str(), X_OK) == 0; })) << program;
  pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), "sleeper", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string exe = "/proc/" + std::to_string(child) + "/exe";
  EXPECT_TRUE(WaitUntil([&] {
    std::error_code error;
    return std::filesystem::read_symlink(exe, error).string() == program;
  })) << "the program did not start from the share";
  Outcome busy = TimedDisconnect("-d with a program running from the share");
  EXPECT_EQ(busy.out, Line(OpenFiles));
  EXPECT_TRUE(StillMounted());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

TEST_F(GvfsInUse, AFileOpenOnAnotherShareOfTheServerDoesNotCount) {
  const std::string dock = "\\\\127.0.0.1\\dock";
  ASSERT_EQ(Condivo({"-c", dock, "alice", alice}).out, Connected(dock));
  int held = OpenThroughFuse(FusePath(DocsMount) + "/hello.txt");
  ASSERT_GE(held, 0);
  char first;
  ASSERT_EQ(read(held, &first, 1), 1);
  Outcome other = TimedDisconnect("-d of dock, a file open on docs", dock);
  EXPECT_EQ(other.out, Disconnected(dock));
  EXPECT_EQ(Condivo({"-d", Docs}).out, Line(OpenFiles));
  close(held);
  EXPECT_EQ(Condivo({"-d", Docs}).out, Disconnected(Docs));
}

// gvfsd-fuse lets go of a file a moment after its last close: a disconnect
// right after a read through the view must not count it as open. In this
// process, so that nothing but the call itself lies between the close and
// the look.
TEST_F(GvfsInUse, ADisconnectRightAfterAReadThroughTheViewSucceeds) {
  const std::u16string name = u"\\\\127.0.0.1\\docs";
  std::string file = FusePath(DocsMount) + "/hello.txt";
  LinuxNet::Session session;
  for (int round = 0; round < 6; ++round) {
    if (round > 0) {
      ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, Connected(Docs));
    }
    int held = OpenThroughFuse(file);
    ASSERT_GE(held, 0) << file;
    char first;
    ASSERT_EQ(read(held, &first, 1), 1);
    close(held);
    auto start = Clock::now();
    EXPECT_EQ(LinuxNet::CancelConnection(session, name.c_str(), false), 0u) << "round " << round;
    std::cout << "-d right after a read, round " << round << ": " << Since(start).count() << " ms\n";
  }
}

// A session whose bus does not tell which process a connection is: the
// backend's channels cannot be counted, so the idle share counts as in use.
TEST_F(GvfsSession, ABackendWhoseProcessIsUnknownKeepsTheShare) {
  PrivateSession session("GetConnectionUnixProcessID");
  ASSERT_FALSE(session.address.empty());
  ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}, session.Changes()).out, Connected(Docs));
  Outcome busy = Condivo({"-d", Docs}, session.Changes());
  EXPECT_EQ(busy.out, Line(OpenFiles)) << busy.err;
  EXPECT_EQ(Spawn({"/usr/bin/gio", "mount", "-u", "smb://alice@127.0.0.1/docs"}, session.Changes()).status, 0);
}

// carol, who is not root, in a GVfs session of her own: her file is held
// by a program of hers that is not dumpable, whose descriptors she cannot
// read.
TEST_F(GvfsInUse, AFileHeldByAnUndumpableProcessOfTheSameUserKeepsTheShare) {
  const std::string carol = Services() + "/carol";
  ASSERT_TRUE(std::filesystem::exists(carol + "/bus.conf")) << "no session for carol in " << carol;
  const std::string script = R"(
    condivo=$1 encoded=$2 holder=$3
    "$condivo" -c '\\127.0.0.1\docs' alice "$encoded"
    file="$XDG_RUNTIME_DIR/gvfs/smb-share:server=127.0.0.1,share=docs,user=alice/hello.txt"
    for i in $(seq 250); do [ -r "$file" ] && break; sleep 0.02; done
    "$holder" --undumpable "$file" >"$XDG_RUNTIME_DIR/held" &
    holder_pid=$!
    for i in $(seq 250); do grep -q held "$XDG_RUNTIME_DIR/held" && break; sleep 0.02; done
    ls "/proc/$holder_pid/fd" >/dev/null 2>&1 && echo "descriptors readable" || echo "descriptors unreadable"
    start=$(date +%s%N)
    "$condivo" -d '\\127.0.0.1\docs'
    echo "took $(( ($(date +%s%N) - start) / 1000000 )) ms"
    gio list smb://alice@127.0.0.1/docs >/dev/null && echo "still mounted"
    kill "$holder_pid"; wait "$holder_pid"
    "$condivo" -d '\\127.0.0.1\docs'
  )";
  Outcome run = Spawn({"/usr/sbin/runuser",
                       "-u",
                       "carol",
                       "--",
                       "/usr/bin/env",
                       "-i",
                       "PATH=/usr/local/bin:/usr/bin:/bin",
                       "HOME=" + carol + "/home",
                       "XDG_RUNTIME_DIR=" + carol + "/xdg",
                       "LANG=C.UTF-8",
                       "GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1",
                       "KRB5_CONFIG=" + Services() + "/krb5.conf",
                       "/usr/bin/dbus-run-session",
                       "--config-file=" + carol + "/bus.conf",
                       "--",
                       "/bin/bash",
                       "-c",
                       script,
                       "bash",
                       Program(),
                       alice,
                       HOLD_OPEN});
  // Her session's FUSE view may outlive her bus.
  Spawn({"/bin/sh", "-c", "mountpoint -q \"$0\" && { fusermount3 -u \"$0\" || umount -l \"$0\"; }; true",
         carol + "/xdg/gvfs"});
  std::cout << run.out;
  std::istringstream lines(run.out);
  std::vector<std::string> printed;
  for (std::string line; std::getline(lines, line);) printed.push_back(line);
  ASSERT_EQ(printed.size(), 6u) << run.out << run.err;
  EXPECT_EQ(printed[0] + "\n", Connected(Docs));
  EXPECT_EQ(printed[1], "descriptors unreadable");
  EXPECT_EQ(printed[2] + "\n", Line(OpenFiles));
  EXPECT_EQ(printed[4], "still mounted");
  EXPECT_EQ(printed[5] + "\n", Disconnected(Docs));
}

}  // namespace
