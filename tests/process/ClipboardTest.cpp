// The encode command's clipboard: a real X server with xclip and xsel, and
// stand-ins that show which helper is chosen and what it is handed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "RunProcess.h"
#include "TestFolder.h"

using namespace ProcessTest;

extern char** environ;

namespace {

const std::string SystemPath = "/usr/local/bin:/usr/bin:/bin";

std::string EncodedFrom(const std::string& out) {
  const std::string label = "Password codificata:  ";
  std::size_t end = out.find("\r\n");
  if (out.rfind(label, 0) != 0 || end == std::string::npos) return "<no encoded line in: " + out + ">";
  return out.substr(label.size(), end - label.size());
}

Outcome Encode(const std::string& password, std::map<std::string, std::optional<std::string>> environment) {
  Options options;
  options.environment = std::move(environment);
  options.timeout = std::chrono::seconds(20);
  return ProcessTest::Run({CONDIVO_PROGRAM, "-p", password}, options);
}

// A private X server on a display it picks itself.
class RealClipboard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x200x24", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int error = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    ASSERT_EQ(error, 0) << "Xvfb cannot be started: is the xvfb package installed?";
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
    display = ":" + number;
  }

  static void TearDownTestSuite() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }

  static std::string ReadClipboard() {
    Options options;
    options.environment = {{"DISPLAY", display}};
    options.timeout = std::chrono::seconds(10);
    return ProcessTest::Run({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, options).out;
  }

  static pid_t server;
  static std::string display;
};

pid_t RealClipboard::server = -1;
std::string RealClipboard::display;

TEST_F(RealClipboard, XclipHoldsExactlyThePrintedPasswordAndTheRunDoesNotWaitForIt) {
  for (std::string password : {"s3cret", "another one"}) {
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = Encode(password, {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}});
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_LT(elapsed, std::chrono::seconds(5));  // xclip serves on, without our pipes
    EXPECT_EQ(ReadClipboard(), EncodedFrom(outcome.out));
  }
}

TEST_F(RealClipboard, XselServesWhenXclipIsMissing) {
  std::string folder = MakeTestFolder();
  std::filesystem::create_symlink("/usr/bin/xsel", folder + "/xsel");
  Outcome outcome = Encode("via xsel", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", folder}});
  RemoveTestFolder(folder);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadClipboard(), EncodedFrom(outcome.out));
}

TEST_F(RealClipboard, AnXServerThatIsNotThereFailsAfterTheTwoLines) {
  Outcome outcome = Encode("x", {{"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(EncodedFrom(outcome.out).find_first_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n"));
  EXPECT_EQ(outcome.err, "Clipboard unavailable: xclip failed with exit status 1\r\n");
}

class ClipboardHelpers : public testing::Test {
 protected:
  void SetUp() override { folder = MakeTestFolder(); }
  void TearDown() override { RemoveTestFolder(folder); }
  std::string folder;
};

TEST_F(ClipboardHelpers, TheSessionChoosesTheHelper) {
  struct Case {
    std::optional<std::string> wayland, display;
    std::vector<std::string> installed;
    std::string chosen, arguments;
  };
  for (const Case& c : std::vector<Case>{
           {"wayland-0", std::nullopt, {"wl-copy", "xclip", "xsel"}, "wl-copy", ""},
           {"wayland-0", ":0", {"wl-copy", "xclip", "xsel"}, "wl-copy", ""},
           {std::nullopt, ":0", {"wl-copy", "xclip", "xsel"}, "xclip", "-selection\nclipboard\n"},
           {"", ":0", {"wl-copy", "xclip"}, "xclip", "-selection\nclipboard\n"},
           {std::nullopt, ":0", {"wl-copy", "xsel"}, "xsel", "--clipboard\n--input\n"}}) {
    std::string bin = MakeTestFolder();
    for (const std::string& name : c.installed) WriteClipboardStandIn(bin, name);
    Outcome outcome = Encode("pass word", {{"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display}, {"PATH", bin}});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::string encoded = EncodedFrom(outcome.out);
    std::string record = bin + "/" + c.chosen;
    EXPECT_EQ(ReadFile(record + ".args"), record + "\n" + c.arguments) << c.chosen;
    EXPECT_EQ(ReadFile(record + ".stdin"), encoded);  // no newline added
    EXPECT_EQ(ReadFile(record + ".stdout"), "/dev/null\n/dev/null\n");  // not our streams
    EXPECT_EQ(ReadFile(record + ".env").find(encoded), std::string::npos);
    for (const std::string& name : c.installed) {
      if (name != c.chosen) {
        EXPECT_FALSE(std::filesystem::exists(bin + "/" + name + ".args")) << name;
      }
    }
    RemoveTestFolder(bin);
  }
}

TEST_F(ClipboardHelpers, EveryWayOfFailingEndsWithStatus1AfterTheTwoLines) {
  WriteClipboardStandIn(folder, "xclip", 3);
  struct Case {
    std::optional<std::string> wayland, display;
    std::string path, message;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, std::nullopt, SystemPath,
            "Clipboard unavailable: no desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set)"},
           {"", "", SystemPath,
            "Clipboard unavailable: no desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set)"},
           {std::nullopt, ":0", folder, "Clipboard unavailable: xclip failed with exit status 3"},
           {std::nullopt, ":0", "/nonexistent",
            "Clipboard unavailable: DISPLAY is set but neither xclip nor xsel was found on PATH"},
           {"wayland-0", ":0", folder,
            "Clipboard unavailable: WAYLAND_DISPLAY is set but wl-copy was not found on PATH"}}) {
    Outcome outcome = Encode("x", {{"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display}, {"PATH", c.path}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(EncodedFrom(outcome.out).size(), 6u);
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n"));
    EXPECT_EQ(outcome.err, c.message + "\r\n");
  }
}

}  // namespace
