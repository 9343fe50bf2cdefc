// How a run ends that cannot go on. Killed while it holds a clear
// password, it leaves no copy of it behind: the kernel writes no core of
// it, or one without the password. One whose threads cannot be made (the
// process limit) says so in one line.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

#include "GvfsTest.h"
#include "ProcessMemory.h"

using namespace GvfsTest;

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Utf16(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) wide += {c, '\0'};
  return wide;
}

class GvfsCrashes : public GvfsSession {};

// Core dumps on; the machine's core pattern is left as it is (here the plain
// name `core`, in the working folder). SIGABRT while the server stalls the
// mount: the password has been decoded and handed on by then.
TEST_F(GvfsCrashes, ACrashDuringAConnectWritesNoClearPassword) {
  const std::string folder = Services() + "/dumps-" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string stall = Services() + "/stall-once";
  std::ofstream(stall) << "";
  const std::string script = R"(
    condivo=$1 encoded=$2 stall=$3
    ulimit -c unlimited
    "$condivo" -c '\\127.0.0.1\stall' alice "$encoded" &
    run=$!
    for i in $(seq 500); do [ -e "$stall" ] || break; sleep 0.02; done
    [ -e "$stall" ] && echo "the mount never reached the server"
    sleep 0.3
    kill -ABRT "$run"
    wait "$run"
    echo "status $?"
  )";
  Outcome run = Spawn({"/bin/bash", "-c", "cd \"$0\" && exec /bin/bash -c \"$1\" bash \"$2\" \"$3\" \"$4\"", folder,
                       script, Program(), alice, stall});
  EndStalledConnections();
  std::filesystem::remove(stall);
  std::cout << run.out;
  EXPECT_EQ(run.out, "status 134\n") << run.err;
  std::size_t cores = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++cores;
    std::string bytes = ReadAll(entry.path());
    std::cout << "written: " << entry.path().filename() << ", " << bytes.size() << " bytes\n";
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << "the clear password, in " << entry.path();
    EXPECT_EQ(bytes.find(Utf16("s3cret")), std::string::npos) << "the clear password in UTF-16, in " << entry.path();
  }
  std::cout << cores << " core files\n";
  std::filesystem::remove_all(folder);
}

// What a -c holds while its server stalls the mount: the encoded text is
// gone, wiped once decoded; the clear password is where the README says:
// in UTF-16 the one the connect call was handed, in UTF-8 the layer's form
// of it and GIO's two (its mount operation's, and the message that took
// it to gvfsd-smb), measured 1 and 3.
TEST_F(GvfsCrashes, ARunWaitingOnItsMountHoldsNoEncodedTextAndOnlyTheNamedCopiesOfThePassword) {
  const std::string stall = Services() + "/stall-once";
  std::ofstream(stall) << "";
  ProcessTest::Running run = StartCondivo({"-c", "\\\\127.0.0.1\\stall", "alice", alice});
  ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(stall); }, seconds(10)))
      << "the mount never reached the server";
  std::this_thread::sleep_for(milliseconds(500));
  ProcessTest::MemoryScan memory = ProcessTest::ScanMemory(run.Pid(), {"s3cret", Utf16("s3cret"), alice, Utf16(alice)});
  kill(run.Pid(), SIGKILL);
  run.Wait();
  EndStalledConnections();
  ASSERT_GT(memory.bytesRead, 1000000u) << "its memory could not be read";
  std::size_t clearUtf8 = memory.counts[0];
  std::size_t clearUtf16 = memory.counts[1];
  std::cout << memory.bytesRead << " bytes read; the clear password " << clearUtf8 << " times in UTF-8, " << clearUtf16
            << " in UTF-16\n";
  EXPECT_EQ(memory.counts[2], 0u) << "the encoded text";
  EXPECT_EQ(memory.counts[3], 0u) << "the encoded text in UTF-16";
  EXPECT_LE(clearUtf16, 1u);
  EXPECT_LE(clearUtf8, 3u);
}

// Thread creation fails after 0..8 successes: the run answers as ever
// (status 0), or it ends with status 1 and one line on standard error,
// GLib's fatal errors included; never with a signal and nothing said.
TEST_F(GvfsCrashes, ThreadsThatCannotBeMadeEndTheRunWithOneLine) {
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  for (const std::string command : {"-c", "-d"}) {
    for (int allowed = 0; allowed <= 8; ++allowed) {
      SCOPED_TRACE(command + " with " + std::to_string(allowed) + " threads");
      if (command == "-d") {
        ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, connected);
      }
      std::vector<std::string> arguments = {command, Docs};
      if (command == "-c") arguments.insert(arguments.end(), {"alice", alice});
      Outcome run = Condivo(arguments, {{"LD_PRELOAD", FAIL_THREADS},
                                        {"CONDIVO_THREADS_ALLOWED", std::to_string(allowed)},
                                        {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
      std::cout << command << ", " << allowed << " threads: status " << run.status << ", " << run.out.size()
                << " bytes out, err: " << run.err << "\n";
      if (run.status == 0) {
        EXPECT_EQ(run.err, "");
      } else {
        EXPECT_EQ(run.status, 1) << "signal " << run.signal;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
      }
      UnmountAll();
    }
  }
}

// The sanitizers' runtime checks memory through a pipe of its own: with no
// descriptor left it reports the run's own exception as a bad object and
// the run's line is lost, so this runs in the other builds.
#ifndef __SANITIZE_ADDRESS__
// What each step of a descriptor limit may end in: the run's own answer,
// or status 1 with one line on standard error and nothing on standard
// output. Never a network answer for a shortage of the run's own.
struct LimitedRun {
  std::string command;  // -c, an idle -d, or a -d of a share with a file open
  std::string answer;   // the line the run answers without a limit
  bool mountedAfter;    // whether the share is mounted once the run answered
};

void ExpectAnswerOrOneLine(const Outcome& run, const LimitedRun& kind, int& answered, int& failed) {
  if (run.status == 0 && run.out == kind.answer) {
    ++answered;
    EXPECT_EQ(run.err, "");
    return;
  }
  ++failed;
  // The lowest limits stop the dynamic loader itself, before any code of
  // the program runs.
  if (run.status == 127 && run.err.find("error while loading shared libraries") != std::string::npos) return;
  EXPECT_EQ(run.status, 1) << "signal " << run.signal << ", out: " << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
}

// ulimit -n from 4 to 24: the bus's socket, gvfsd's peer connections, the
// signal pipe, GLib's wake-ups and the walk of /proc each fail somewhere in
// that range. A -c that fails leaves no mount; a -d that fails of a share in
// use leaves it mounted; one of an idle share may have unmounted it or not.
TEST_F(GvfsCrashes, ADescriptorLimitIsTheRunsOwnFailureNeverANetworkAnswer) {
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  const std::vector<LimitedRun> kinds = {
      {"-c", connected, true},
      {"idle -d", Line("Disconnesso da  " + Docs), false},
      {"held -d", Line("ERROR_OPEN_FILES"), true},
  };
  const std::string docsMount = "smb-share:server=127.0.0.1,share=docs,user=alice";
  for (const LimitedRun& kind : kinds) {
    int answered = 0, failed = 0;
    for (int limit = 4; limit <= 24; ++limit) {
      SCOPED_TRACE(kind.command + ", ulimit -n " + std::to_string(limit));
      int held = -1;
      if (kind.command != "-c") {
        ASSERT_EQ(Condivo({"-c", Docs, "alice", alice}).out, connected);
        if (kind.command == "held -d") {
          held = OpenThroughFuse(FusePath(docsMount) + "/hello.txt");
          ASSERT_GE(held, 0);
        }
      }
      std::vector<std::string> argv = {
          "/bin/bash", "-c", "ulimit -n \"$1\" && exec \"$2\" \"${@:3}\"", "bash", std::to_string(limit), Program()};
      if (kind.command == "-c")
        argv.insert(argv.end(), {"-c", Docs, "alice", alice});
      else
        argv.insert(argv.end(), {"-d", Docs});
      Outcome run = Spawn(argv);
      std::cout << kind.command << ", ulimit -n " << limit << ": status " << run.status << ", signal " << run.signal
                << ", out: " << run.out << ", err: " << run.err << "\n";
      ExpectAnswerOrOneLine(run, kind, answered, failed);
      bool mounted = !NoShareMounted();
      if (run.status == 0) {
        EXPECT_EQ(mounted, kind.mountedAfter) << Mounts();
      } else if (kind.command == "-c") {
        EXPECT_FALSE(mounted) << "a failed -c left its mount: " << Mounts();
      } else if (kind.command == "held -d") {
        EXPECT_TRUE(mounted) << "a share in use was unmounted";
      }
      if (held >= 0) close(held);
      UnmountAll();
      ASSERT_TRUE(NoShareMounted()) << Mounts();
    }
    std::cout << kind.command << ": " << answered << " limits answered, " << failed << " failed with one line\n";
    // Both ends of the range are met: the lowest cannot start, the highest
    // has room.
    EXPECT_GT(answered, 0);
    EXPECT_GT(failed, 0);
  }
}

#endif

// AddressSanitizer reserves terabytes of address space for its shadow: no
// limit leaves it room, so this runs in the other builds.
#ifndef __SANITIZE_ADDRESS__
// An address-space limit: GLib then cannot make its threads or load its
// libraries. The run connects, or ends with status 1 and one line; never a
// network answer for a failure of its own. Where GLib's own allocations
// fail, GLib ends the process itself (docs/linux.md): a SIGSEGV or SIGABRT
// is counted, not taken for the program's answer.
TEST_F(GvfsCrashes, AMemoryLimitEndsTheRunWithOneLineOrTheRightAnswer) {
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  int failed = 0, connects = 0, crashed = 0;
  for (int limit = 10000; limit <= 60000; limit += limit < 40000 ? 1000 : 10000) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    Outcome run = Spawn({"/bin/bash", "-c", "ulimit -v \"$1\" && exec \"$2\" -c \"$3\" alice \"$4\"", "bash",
                         std::to_string(limit), Program(), Docs, alice});
    std::cout << "ulimit -v " << limit << ": status " << run.status << ", signal " << run.signal << ", out: " << run.out
              << ", err: " << run.err << "\n";
    if (run.signal == SIGSEGV || run.signal == SIGABRT) {
      ++crashed;
    } else if (run.status == 0) {
      ++connects;
      EXPECT_EQ(run.out, connected);
      EXPECT_EQ(run.err, "");
    } else {
      ++failed;
      EXPECT_EQ(run.status, 1) << "signal " << run.signal;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
    }
    UnmountAll();
  }
  std::cout << failed << " limits failed with one line, " << connects << " connected, " << crashed
            << " ended by GLib itself\n";
  EXPECT_GT(failed, 0);
  EXPECT_GT(connects, 0);
  // GLib's own crash is a narrow band of limits, not the usual answer.
  EXPECT_LE(crashed, 4);
}
#endif

// AddressSanitizer's shadow takes more address space than any limit here.
#ifndef __SANITIZE_ADDRESS__
// A band of address-space limits docs/linux.md lists, where GLib itself
// ends the run by a signal, and what that leaves.
struct CrashBand {
  int from = 0, to = 0;  // KiB, both included
  std::vector<int> signals;
  bool leavesNoMount = false;
};

// The table after its header line "| `ulimit -v` (KiB) |".
std::vector<CrashBand> DocumentedCrashBands() {
  std::ifstream notes(LINUX_NOTES);
  std::vector<CrashBand> bands;
  bool inTable = false;
  for (std::string line; std::getline(notes, line);) {
    if (line.starts_with("| `ulimit -v` (KiB) |")) {
      inTable = true;
      continue;
    }
    if (!inTable || line.starts_with("|---")) continue;
    if (!line.starts_with("|")) break;
    std::string digits;
    for (char c : line.substr(0, line.find('|', 1))) digits += c == ',' ? '\0' : c;
    digits.erase(std::remove(digits.begin(), digits.end(), '\0'), digits.end());
    std::vector<int> numbers = Numbers(std::regex_replace(digits, std::regex("-"), " "));
    CrashBand band;
    if (numbers.size() != 2) continue;
    band.from = numbers[0];
    band.to = numbers[1];
    if (line.find("SIGSEGV") != std::string::npos) band.signals.push_back(SIGSEGV);
    if (line.find("SIGABRT") != std::string::npos) band.signals.push_back(SIGABRT);
    band.leavesNoMount = line.find("| no mount") != std::string::npos;
    bands.push_back(band);
  }
  return bands;
}

// 16,000 to 64,000 KiB in steps of 500: the run connects, or ends with
// status 1, one line and no mount; it dies by a signal only inside a band
// docs/linux.md lists, leaving what the band says.
TEST_F(GvfsCrashes, AMemoryLimitSweepFailsWithOneLineAndNoMount) {
  const std::string connected = Line("Connesso a  \"" + Docs + "\"");
  const std::vector<CrashBand> bands = DocumentedCrashBands();
  ASSERT_FALSE(bands.empty()) << "no table of crash bands in " << LINUX_NOTES;
  int failed = 0, connects = 0, crashed = 0;
  for (int limit = 16000; limit <= 64000; limit += 500) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    Outcome run = Spawn({"/bin/bash", "-c", "ulimit -v \"$1\" && exec \"$2\" -c \"$3\" alice \"$4\"", "bash",
                         std::to_string(limit), Program(), Docs, alice});
    // gvfsd's answer itself, which a loaded machine may delay: an empty
    // one is no answer, not an empty list.
    std::string listed;
    for (int look = 0; look < 3 && listed.empty(); ++look) listed = Mounts();
    ASSERT_FALSE(listed.empty()) << "gvfsd did not list its mounts";
    bool mounted = listed.find("smb-share") != std::string::npos;
    std::cout << "ulimit -v " << limit << ": status " << run.status << ", signal " << run.signal
              << (mounted ? ", mounted" : "") << ", out: " << run.out << ", err: " << run.err << "\n";
    if (run.signal != 0) {
      ++crashed;
      auto band = std::find_if(bands.begin(), bands.end(), [&](const CrashBand& b) {
        return b.from <= limit && limit <= b.to &&
               std::find(b.signals.begin(), b.signals.end(), run.signal) != b.signals.end();
      });
      ASSERT_NE(band, bands.end()) << "signal " << run.signal << " outside the bands docs/linux.md lists";
      if (band->leavesNoMount) {
        EXPECT_FALSE(mounted) << Mounts();
      }
    } else if (run.status == 0) {
      ++connects;
      EXPECT_EQ(run.out, connected);
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(mounted);
    } else {
      ++failed;
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
      EXPECT_FALSE(mounted) << "a run that failed left its mount: " << Mounts();
    }
    UnmountAll();
    ASSERT_TRUE(NoShareMounted()) << Mounts();
  }
  std::cout << failed << " limits failed with one line, " << connects << " connected, " << crashed
            << " ended by GLib itself\n";
  EXPECT_GT(failed, 0);
  EXPECT_GT(connects, 0);
}
#endif

}  // namespace
