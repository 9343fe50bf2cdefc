// How a run ends that cannot go on. Killed while it holds a clear
// password, it leaves no copy of it behind: the kernel writes no core of
// it, or one without the password. One whose threads cannot be made (the
// process limit) says so in one line.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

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

}  // namespace
