// A run interrupted by SIGINT or SIGTERM ends by that signal, prints
// nothing, and leaves nothing of its own behind: a mount it had asked for
// does not appear when the server answers after all, so the one-user rule
// holds across it.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

// The server answers the stalled connection after all: its wait is ended,
// and the connection goes on.
void ServerAnswers() {
  for (int pid : ServerProcesses())
    if (ReadLine("/proc/" + std::to_string(pid) + "/comm") == "sleep") kill(pid, SIGKILL);
}

class GvfsInterrupts : public GvfsSession {};

TEST_F(GvfsInterrupts, ASignalDuringAStalledConnectLeavesNoMountAndTheServerFree) {
  std::string bob = Encode("b0bpass");
  const std::string script = R"(
    condivo=$1 alice=$2 bob=$3 signal=$4 delay=$5 out=$6
    # A background job of a script starts with SIGINT ignored.
    env --default-signal=INT "$condivo" -c '\\127.0.0.1\stall' alice "$alice" >"$out" &
    run=$!
    sleep "$delay"
    "$condivo" -c '\\127.0.0.1\docs' bob "$bob" >"$out.bob" &
    during=$!
    start=$(date +%s%N)
    kill -"$signal" "$run"
    wait "$run"
    echo "status $? after $(( ($(date +%s%N) - start) / 1000000 )) ms"
    wait "$during"
  )";
  const std::string out = Services() + "/interrupted-" + std::to_string(getpid());
  for (const std::string signal : {"INT", "TERM"}) {
    for (const std::string delay : {"0.05", "0.3", "1"}) {
      SCOPED_TRACE("SIG" + signal + " at " + delay + " s");
      std::ofstream(Services() + "/stall-once") << "";
      auto running = std::async(std::launch::async, [&] {
        return Spawn({"/bin/bash", "-c", script, "bash", Program(), alice, bob, signal, delay, out});
      });
      // The server answers while the interrupted run still waits on it.
      std::this_thread::sleep_for(milliseconds(static_cast<int>(std::stod(delay) * 1000) + 400));
      ServerAnswers();
      Outcome run = running.get();
      std::cout << "SIG" << signal << " at " << delay << " s: " << run.out;
      int expected = 128 + (signal == "INT" ? SIGINT : SIGTERM);
      EXPECT_TRUE(run.out.starts_with("status " + std::to_string(expected) + " ")) << run.out << run.err;
      std::ifstream printed(out, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), "") << "the interrupted run printed";
      // bob waited for the server; with no mount of alice's there, he got it.
      EXPECT_EQ(ReadLine(out + ".bob") + "\n", Line("Connesso a  \"" + Docs + "\""));
      std::filesystem::remove(Services() + "/stall-once");
      // A mount the run had asked for would be there by now.
      std::this_thread::sleep_for(milliseconds(300));
      std::string mounts = Mounts();
      EXPECT_EQ(mounts.find("share=stall"), std::string::npos) << mounts;
      EXPECT_EQ(mounts.find("user=alice"), std::string::npos) << mounts;
      EndStalledConnections();
      UnmountAll();
    }
  }
  std::filesystem::remove(out);
  std::filesystem::remove(out + ".bob");
}

}  // namespace
