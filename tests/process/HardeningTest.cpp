// The encode command against a clipboard helper that never ends, and what
// other local users can read of its command line meanwhile.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;

namespace {

// An xclip that takes its input, forks a child as the real one does to
// serve the selection, says who started it and who its child is, and then
// never ends.
void WriteNeverEndingHelper(const std::string& folder) {
  WriteFile(folder + "/xclip",
            "#!/bin/sh\n"
            "/bin/cat >/dev/null\n"
            "echo $$ >\"" +
                folder +
                "/self\"\n"
                "/bin/sleep 600 &\n"
                "echo $! >\"" +
                folder +
                "/child\"\n"
                "echo $PPID >\"" +
                folder +
                "/parent.tmp\"\n"
                "/bin/mv \"" +
                folder + "/parent.tmp\" \"" + folder +
                "/parent\"\n"
                "wait\n",
            true);
}

// Gone, or a zombie nobody reaps (this machine's init does not).
bool Ended(const std::string& pid) {
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  if (stat.starts_with("<missing")) return true;
  std::size_t end = stat.rfind(')');
  return end != std::string::npos && stat.compare(end, 4, ") Z ") == 0;
}

// A process killed a moment ago may still be on its way out: a second at most.
bool EndsWithinASecond(const std::string& pid) {
  for (int k = 0; k < 100 && !Ended(pid); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Ended(pid);
}

std::string FirstLineOf(const std::string& path) {
  std::string text = ReadFile(path);
  return text.substr(0, text.find('\n'));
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
    // A display nothing listens on: the helper is run.
    options.environment = {{"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", folder}};
    options.timeout = std::chrono::seconds(30);
    return std::async(std::launch::async, [options, password] {
      return ProcessTest::Run({CONDIVO_PROGRAM, "-p", password}, options);
    });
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
  EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: cannot open the X display :4711 (")) << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with("); xclip did not finish within 5 s and was ended\r\n")) << outcome.err;
  EXPECT_GE(elapsed, std::chrono::milliseconds(4900));
  EXPECT_LT(elapsed, std::chrono::seconds(8));
  // Ended with its child, not left behind: the whole group goes.
  std::string helper = FirstLineOf(folder + "/self");
  std::string child = FirstLineOf(folder + "/child");
  ASSERT_FALSE(helper.empty());
  ASSERT_FALSE(child.empty());
  EXPECT_TRUE(Ended(helper)) << "helper " << helper << " still runs";  // reaped
  EXPECT_TRUE(EndsWithinASecond(child)) << "the helper's child " << child << " still runs";
  if (!Ended(child)) kill(std::stoi(child), SIGKILL);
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
