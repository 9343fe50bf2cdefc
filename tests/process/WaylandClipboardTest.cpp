// The encode command under a real Wayland compositor: headless sway, started
// by tests/services/sway-start.sh as an unprivileged desktop user (sway
// refuses root), with the real wl-copy and wl-paste. The program runs as that
// user too, as it would in a desktop session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;

namespace {

std::string FirstLine(const std::string& path) {
  std::string text = ReadFile(path);
  return text.substr(0, text.find('\n'));
}

class WaylandClipboard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* folder = std::getenv("CONDIVO_WAYLAND");
    if (folder == nullptr || *folder == '\0') return;
    session = folder;
    user = FirstLine(session + "/user");
    display = FirstLine(session + "/display");
    // Somewhere the desktop user may run it from, whatever the build folder's modes.
    programFolder = MakeTestFolder();
    chmod(programFolder.c_str(), 0755);
    std::filesystem::copy_file(CONDIVO_PROGRAM, programFolder + "/condivo");
  }

  static void TearDownTestSuite() {
    if (!programFolder.empty()) RemoveTestFolder(programFolder);
  }

  void SetUp() override {
    ASSERT_FALSE(session.empty())
        << "CONDIVO_WAYLAND is not set: start tests/services/sway-start.sh (scripts/test.sh does)";
    ASSERT_TRUE(std::filesystem::exists(session + "/xdg/" + display)) << "no Wayland socket " << display;
  }

  // argv run as the desktop user with nothing of our environment but the
  // session's variables.
  static Outcome AsDesktopUser(const std::vector<std::string>& argv, const std::string& waylandDisplay,
                               const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command = {"/usr/sbin/runuser",
                                        "-u",
                                        user,
                                        "--",
                                        "/usr/bin/env",
                                        "-i",
                                        "PATH=/usr/bin:/bin",
                                        "XDG_RUNTIME_DIR=" + session + "/xdg",
                                        "WAYLAND_DISPLAY=" + waylandDisplay};
    command.insert(command.end(), extra.begin(), extra.end());
    command.insert(command.end(), argv.begin(), argv.end());
    Options options;
    options.timeout = std::chrono::seconds(20);
    return ProcessTest::Run(command, options);
  }

  static std::string Paste() {
    Outcome pasted = AsDesktopUser({"/usr/bin/wl-paste", "--no-newline"}, display);
    EXPECT_EQ(pasted.status, 0) << pasted.err;
    return pasted.out;
  }

  static std::string session, user, display, programFolder;
};

std::string WaylandClipboard::session, WaylandClipboard::user, WaylandClipboard::display,
    WaylandClipboard::programFolder;

TEST_F(WaylandClipboard, WlPasteGivesExactlyThePrintedTextAndTheRunDoesNotWaitForWlCopy) {
  struct Case {
    std::string password;
    std::vector<std::string> alsoSet;
  };
  // Each run replaces the selection the previous wl-copy still serves; an X
  // display beside the Wayland one does not change the helper.
  for (const Case& c : std::vector<Case>{{"s3cret", {}}, {"pass word", {"DISPLAY=:4711"}}, {"", {}}}) {
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = AsDesktopUser({programFolder + "/condivo", "-p", c.password}, display, c.alsoSet);
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_LT(elapsed, std::chrono::seconds(5));  // wl-copy serves on, without our pipes
    std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
    ASSERT_TRUE(encoded) << outcome.out;
    EXPECT_EQ(encoded->size(), 2 * (c.password.size() + 2));
    EXPECT_EQ(Paste(), *encoded) << c.password;
  }
}

TEST_F(WaylandClipboard, ACompositorThatIsNotThereFailsAfterTheTwoLines) {
  Outcome outcome = AsDesktopUser({programFolder + "/condivo", "-p", "x"}, "wayland-none");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
  EXPECT_EQ(outcome.err, "Clipboard unavailable: wl-copy failed with exit status 1\r\n");
}

}  // namespace
