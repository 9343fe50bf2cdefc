// A run killed while it holds a clear password leaves no copy of it
// behind: the kernel writes no core of it, or one without the password.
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

class GvfsDumps : public GvfsSession {};

// Core dumps on; the machine's core pattern is left as it is (here the plain
// name `core`, in the working folder). SIGABRT while the server stalls the
// mount: the password has been decoded and handed on by then.
TEST_F(GvfsDumps, ACrashDuringAConnectWritesNoClearPassword) {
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

}  // namespace
