// The encode command's clipboard: a real X server with xclip and xsel, and
// stand-ins that show which helper is chosen and what it is handed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"
#include "XServer.h"

using namespace ProcessTest;

namespace {

const std::string SystemPath = "/usr/local/bin:/usr/bin:/bin";

std::string EncodedFrom(const std::string& out) {
  return TestText::EncodedPasswordOf(out).value_or("<no encoded line in: " + out + ">");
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
    server = StartXServer();
    ASSERT_FALSE(server.display.empty()) << "Xvfb cannot be started: " << server.log;
    display = server.display;
  }

  static void TearDownTestSuite() { StopXServer(server); }

  static std::string ReadClipboard() {
    Options options;
    options.environment = {{"DISPLAY", display}};
    options.timeout = std::chrono::seconds(10);
    return ProcessTest::Run({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, options).out;
  }

  static XServer server;
  static std::string display;
};

XServer RealClipboard::server;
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

// A caller that captures standard output only may leave standard error
// closed or unwritable: the warning of -p is lost, nothing else.
TEST_F(RealClipboard, AStandardErrorThatCannotBeWrittenChangesNeitherTheClipboardNorTheStatus) {
  for (const char* redirection : {"2>&-", "2</dev/null", "2>/dev/full"}) {
    SCOPED_TRACE(redirection);
    Options options;
    options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}};
    options.timeout = std::chrono::seconds(20);
    Outcome outcome = ProcessTest::Run(
        {"/bin/sh", "-c", std::string("exec \"$0\" -p \"$1\" ") + redirection, CONDIVO_PROGRAM, "Attivit\u00E0\u20AC"},
        options);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
    // A fresh prefix each run: no earlier text can pass for this one.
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
  for (const Case& c :
       std::vector<Case>{{"wayland-0", std::nullopt, {"wl-copy", "xclip", "xsel"}, "wl-copy", ""},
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
    EXPECT_EQ(ReadFile(record + ".stdin"), encoded);                    // no newline added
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
  for (const Case& c :
       std::vector<Case>{{std::nullopt, std::nullopt, SystemPath,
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
