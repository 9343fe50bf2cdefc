// The encode command against a clipboard helper that never ends, and what
// other local users can read of its command line meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;

namespace {

// An xclip that takes its input, says who started it, and then never ends.
void WriteNeverEndingHelper(const std::string& folder) {
  WriteFile(folder + "/xclip",
            "#!/bin/sh\n"
            "/bin/cat >/dev/null\n"
            "echo $$ >\"" + folder + "/self\"\n"
            "echo $PPID >\"" + folder + "/parent.tmp\"\n"
            "/bin/mv \"" + folder + "/parent.tmp\" \"" + folder + "/parent\"\n"
            "exec /bin/sleep 600\n",
            true);
}

std::string CommandLineOf(const std::string& pid) {
  std::string bytes = ReadFile("/proc/" + pid + "/cmdline");
  for (char& c : bytes)
    if (c == '\0') c = ' ';
  return bytes;
}

class Hardening : public testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTestFolder();
    WriteNeverEndingHelper(folder);
  }
  void TearDown() override { RemoveTestFolder(folder); }

  std::future<Outcome> EncodeInBackground(const std::string& password) {
    Options options;
    options.environment = {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", folder}};
    options.timeout = std::chrono::seconds(30);
    return std::async(std::launch::async,
                      [options, password] { return ProcessTest::Run({CONDIVO_PROGRAM, "-p", password}, options); });
  }

  // The pid of the program, as the stand-in wrote it once it was started.
  std::string WaitForParent() {
    for (int k = 0; k < 500; ++k) {
      if (std::filesystem::exists(folder + "/parent")) {
        std::string pid = ReadFile(folder + "/parent");
        return pid.substr(0, pid.find('\n'));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  std::string folder;
};

TEST_F(Hardening, AHelperThatNeverEndsIsEndedAfterItsBoundAndTheLinesStay) {
  auto start = std::chrono::steady_clock::now();
  Outcome outcome = EncodeInBackground("s3cret").get();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(TestText::EncodedPasswordOf(outcome.out)) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
  EXPECT_EQ(outcome.err, "Clipboard unavailable: xclip did not finish within 5 s and was ended\r\n");
  EXPECT_GE(elapsed, std::chrono::milliseconds(4900));
  EXPECT_LT(elapsed, std::chrono::seconds(8));
  // Ended, not left behind.
  std::string helper = ReadFile(folder + "/self");
  helper = helper.substr(0, helper.find('\n'));
  EXPECT_FALSE(helper.empty());
  EXPECT_FALSE(std::filesystem::exists("/proc/" + helper)) << "helper " << helper << " still runs";
}

TEST_F(Hardening, TheClearPasswordLeavesTheCommandLineOnceRead) {
  std::future<Outcome> run = EncodeInBackground("s3cret-visible");
  std::string pid = WaitForParent();
  ASSERT_FALSE(pid.empty()) << "the helper stand-in was not started";
  std::string commandLine = CommandLineOf(pid);
  EXPECT_NE(commandLine.find("-p"), std::string::npos) << commandLine;
  EXPECT_EQ(commandLine.find("s3cret"), std::string::npos) << commandLine;
  Outcome outcome = run.get();
  EXPECT_EQ(outcome.status, 1) << outcome.err;
}

}  // namespace
