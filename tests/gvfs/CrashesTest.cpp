// How a run ends that cannot go on. Killed while it holds a clear
// password, it leaves no copy of it behind: the kernel writes no core of
// it, or one without the password. One whose threads cannot be made (the
// process limit) says so in one line.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GvfsTest.h"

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

}  // namespace
