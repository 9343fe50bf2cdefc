// The encode command under a real Wayland compositor: headless sway, started
// by tests/services/sway-start.sh as an unprivileged desktop user (sway
// refuses root), read back with the real wl-paste. The program serves the
// selection itself through data-control; it runs as that user too, as it
// would in a desktop session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "RunProcess.h"
#include "ServingChildren.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;

namespace {

std::string FirstLine(const std::string& path) {
  std::string text = ReadFile(path);
  return text.substr(0, text.find('\n'));
}

// The pipes a serving process holds: one per paste it still writes.
int PipesHeld(pid_t pid) {
  int pipes = 0;
  std::error_code gone;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone))
    if (std::filesystem::read_symlink(fd.path(), gone).string().starts_with("pipe:")) ++pipes;
  return pipes;
}

// Waits, at most bound, until the process holds a pipe: a paste has stalled.
bool APasteStalls(pid_t pid, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (PipesHeld(pid) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return PipesHeld(pid) > 0;
}

// Waits, at most bound, until the serving process pid has ended.
bool EndsWithin(pid_t pid, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  auto serves = [pid] {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
  };
  while (serves() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !serves();
}

// The bound of one paste, as the serving process keeps it.
constexpr std::chrono::seconds PasteBound{5};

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
    std::filesystem::copy_file(
        CONDIVO_CLIPBOARD_SERVER,
        programFolder + "/" + std::filesystem::path(CONDIVO_CLIPBOARD_SERVER).filename().string());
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
                               const std::vector<std::string>& extra = {}, const std::string& xdg = session + "/xdg",
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::vector<std::string> command = {"/usr/sbin/runuser",
                                        "-u",
                                        user,
                                        "--",
                                        "/usr/bin/env",
                                        "-i",
                                        "PATH=/usr/bin:/bin",
                                        "XDG_RUNTIME_DIR=" + xdg,
                                        "WAYLAND_DISPLAY=" + waylandDisplay};
    command.insert(command.end(), extra.begin(), extra.end());
    command.insert(command.end(), argv.begin(), argv.end());
    Options options;
    options.timeout = timeout;
    return ProcessTest::Run(command, options);
  }

  static std::string Paste(const std::string& type = "text/plain;charset=utf-8") {
    Outcome pasted = AsDesktopUser({"/usr/bin/wl-paste", "--no-newline", "--type", type}, display);
    EXPECT_EQ(pasted.status, 0) << pasted.err;
    return pasted.out;
  }

  // A shell command as the desktop user, for up to a minute.
  static Outcome ShellAsDesktopUser(const std::string& command) {
    return AsDesktopUser({"/bin/sh", "-c", command}, display, {}, session + "/xdg", std::chrono::seconds(60));
  }

  static std::string Program() { return programFolder + "/condivo"; }
  static std::string Server() { return programFolder + "/condivo-clipboard"; }
  static std::string Entry() { return "WAYLAND_DISPLAY=" + display; }

  static std::string session, user, display, programFolder;
};

std::string WaylandClipboard::session, WaylandClipboard::user, WaylandClipboard::display,
    WaylandClipboard::programFolder;

TEST_F(WaylandClipboard, WlPasteGivesExactlyThePrintedTextAndTheRunDoesNotWaitForTheServingChild) {
  struct Case {
    std::string password;
    std::vector<std::string> alsoSet;
  };
  // Each run replaces the selection the previous run still serves; an X
  // display beside the Wayland one does not change which it serves.
  for (const Case& c : std::vector<Case>{{"s3cret", {}}, {"pass word", {"DISPLAY=:4711"}}, {"", {}}}) {
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = AsDesktopUser({programFolder + "/condivo", "-p", c.password}, display, c.alsoSet);
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_LT(elapsed, std::chrono::seconds(5));  // its child serves on, without our pipes
    std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
    ASSERT_TRUE(encoded) << outcome.out;
    EXPECT_EQ(encoded->size(), 2 * (c.password.size() + 2));
    EXPECT_EQ(Paste(), *encoded) << c.password;
  }
}

TEST_F(WaylandClipboard, EveryTextTypeGivesThePrintedTextAndTheHintSaysSecret) {
  Outcome outcome = AsDesktopUser({Program(), "-p", "s3cret"}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
  ASSERT_TRUE(encoded) << outcome.out;
  Outcome listed = AsDesktopUser({"/usr/bin/wl-paste", "--list-types"}, display);
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::set<std::string> types;
  for (std::size_t start = 0; start < listed.out.size();) {
    std::size_t end = listed.out.find('\n', start);
    if (end == std::string::npos) end = listed.out.size();
    types.insert(listed.out.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(types, (std::set<std::string>{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT",
                                          "x-kde-passwordManagerHint"}))
      << listed.out;
  for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"})
    EXPECT_EQ(Paste(type), *encoded) << type;
  EXPECT_EQ(Paste("x-kde-passwordManagerHint"), "secret");
}

// It runs as the desktop user, who may not read its memory: not dumpable,
// its /proc files are root's.
TEST_F(WaylandClipboard, TheServingProcessIsNotDumpable) {
  Outcome outcome = AsDesktopUser({Program(), "-p", "x"}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<pid_t> children = TheServingChild(Server(), Entry());
  ASSERT_EQ(children.size(), 1u);
  struct stat process {
  }, memory{};
  std::string proc = "/proc/" + std::to_string(children[0]);
  ASSERT_EQ(stat(proc.c_str(), &process), 0);
  ASSERT_EQ(stat((proc + "/mem").c_str(), &memory), 0);
  EXPECT_NE(process.st_uid, 0u);  // the desktop user's process
  EXPECT_EQ(memory.st_uid, 0u);
  Outcome read = AsDesktopUser({"/bin/cat", proc + "/environ"}, display);
  EXPECT_NE(read.status, 0);
  EXPECT_EQ(read.out, "");
}

TEST_F(WaylandClipboard, TheServingChildEndsWhenAnotherClientCopies) {
  Outcome outcome = AsDesktopUser({Program(), "-p", "x"}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(TheServingChild(Server(), Entry()).size(), 1u);
  // Not --paste-once: wl-copy would end as soon as it had written, and the
  // reader, still in its round trip, would then see no selection. It serves
  // until the selection is cleared, which ends it.
  Outcome copied = AsDesktopUser({"/bin/sh", "-c", "printf other | wl-copy >/dev/null 2>&1"}, display);
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_TRUE(NoneRunsWithin(Server(), Entry()));
  EXPECT_EQ(Paste(), "other");
  EXPECT_EQ(AsDesktopUser({"/usr/bin/wl-copy", "--clear"}, display).status, 0);
  EXPECT_TRUE(NoneRunsWithin("/usr/bin/wl-copy", "XDG_RUNTIME_DIR=" + session + "/xdg"));
}

// On a compositor of its own, which it can end.
TEST_F(WaylandClipboard, TheServingChildEndsWithItsCompositor) {
  std::string own = MakeTestFolder();
  chmod(own.c_str(), 0755);  // for the desktop user
  Options options;
  options.timeout = std::chrono::seconds(30);
  Outcome started = ProcessTest::Run({"/bin/bash", CONDIVO_SERVICES_SCRIPTS "/sway-start.sh", own + "/sway"}, options);
  if (started.status != 0) {
    RemoveTestFolder(own);
    FAIL() << "sway-start.sh: " << started.err;
  }
  std::string socket = FirstLine(own + "/sway/display");
  Outcome outcome = AsDesktopUser({Program(), "-p", "x"}, socket, {}, own + "/sway/xdg");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::string entry = "XDG_RUNTIME_DIR=" + own + "/sway/xdg";
  EXPECT_EQ(ServingChildren(Server(), entry).size(), 1u);
  ProcessTest::Run({"/bin/bash", CONDIVO_SERVICES_SCRIPTS "/sway-stop.sh", own + "/sway"}, options);
  EXPECT_TRUE(NoneRunsWithin(Server(), entry));
  RemoveTestFolder(own);
}

// More than a pipe holds (an 80,004-character encoding): the reader gets
// every byte, written as it reads them.
TEST_F(WaylandClipboard, AFortyThousandCharacterPasswordsEncodingIsPastedWhole) {
  Outcome outcome = AsDesktopUser({Program(), "-p", std::string(40000, 'w')}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
  ASSERT_TRUE(encoded) << outcome.out.substr(0, 200);
  ASSERT_EQ(encoded->size(), 80004u);
  for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING"}) {
    std::string pasted = Paste(type);
    EXPECT_EQ(pasted.size(), encoded->size()) << type;
    EXPECT_TRUE(pasted == *encoded) << type;
  }
}

// A reader that stops reading holds up no other paste: with one stalled
// (the serving process holds its pipe, with more to write), another paste
// is answered whole, well before the stalled one's 5 s are up.
TEST_F(WaylandClipboard, AStalledReaderHoldsUpNoOtherPaste) {
  Outcome outcome = AsDesktopUser({Program(), "-p", std::string(100000, 's')}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
  ASSERT_TRUE(encoded);
  std::vector<pid_t> children = TheServingChild(Server(), Entry());
  ASSERT_EQ(children.size(), 1u);
  auto pipesHeld = [&] { return PipesHeld(children[0]); };
  // sleep reads nothing: wl-paste stops reading once its output pipe is full.
  auto stalled = std::async(std::launch::async, [] {
    return AsDesktopUser({"/bin/sh", "-c", "wl-paste --no-newline | sleep 10"}, display);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pipesHeld() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(pipesHeld(), 1) << "the first paste never stalled";
  auto start = std::chrono::steady_clock::now();
  std::string pasted = Paste();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(pasted.size(), encoded->size());
  EXPECT_TRUE(pasted == *encoded);
  EXPECT_LT(elapsed, std::chrono::seconds(4));
  stalled.get();
}

// A reader that stalls until the test creates its release file, then
// reads (or not) the rest; its pipe stays open until then.
class StalledReader {
 public:
  // asUser runs a shell command as the desktop user.
  StalledReader(std::function<Outcome(const std::string&)> asUser, const std::string& then)
      : folder_(MakeTestFolder()) {
    chmod(folder_.c_str(), 0755);  // for the desktop user to look in
    std::string command =
        "wl-paste --no-newline | { while [ ! -e '" + folder_ + "/release' ]; do sleep 0.05; done; " + then + "; }";
    run_ = std::async(std::launch::async, [asUser, command] { return asUser(command); });
  }
  ~StalledReader() {
    if (run_.valid()) Release();
    RemoveTestFolder(folder_);
  }
  Outcome Release() {
    WriteFile(folder_ + "/release", "");
    return run_.get();
  }

 private:
  std::string folder_;
  std::future<Outcome> run_;
};

// Once another client has copied, the serving process ends within the
// bound of the pastes it still writes, whatever their readers do: one that
// never reads keeps neither it nor the encoded text alive.
TEST_F(WaylandClipboard, AReaderThatNeverReadsKeepsTheServingProcessNoLongerThanThePasteBound) {
  Outcome outcome = AsDesktopUser({Program(), "-p", std::string(100000, 'n')}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<pid_t> children = TheServingChild(Server(), Entry());
  ASSERT_EQ(children.size(), 1u);
  StalledReader reader(ShellAsDesktopUser, "true");
  ASSERT_TRUE(APasteStalls(children[0])) << "the paste never stalled";
  // The other client: another run, back once it holds the selection.
  Outcome copied = AsDesktopUser({Program(), "-p", "other"}, display);
  ASSERT_EQ(copied.status, 0) << copied.err;
  // The paste began before the copy: its bound is up well within this.
  EXPECT_TRUE(EndsWithin(children[0], PasteBound + std::chrono::seconds(5)));
  reader.Release();
}

// A paste under way when another client copies is written out whole: more
// than the pipes hold, it stalls, the other client copies, and only then
// does the reader read on.
TEST_F(WaylandClipboard, APasteUnderWayWhenAnotherClientCopiesIsWrittenOutWhole) {
  Outcome outcome = AsDesktopUser({Program(), "-p", std::string(100000, 'w')}, display);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
  ASSERT_TRUE(encoded);
  std::vector<pid_t> children = TheServingChild(Server(), Entry());
  ASSERT_EQ(children.size(), 1u);
  StalledReader reader(ShellAsDesktopUser, "cat");
  ASSERT_TRUE(APasteStalls(children[0])) << "the paste never stalled";
  // The other client: another run, back once it holds the selection, which
  // the compositor has then taken from the first.
  Outcome copied = AsDesktopUser({Program(), "-p", "other"}, display);
  ASSERT_EQ(copied.status, 0) << copied.err;
  // Time for a serving process that dropped its pastes to have ended; one
  // that writes them on does not end before the reader reads.
  EndsWithin(children[0], std::chrono::milliseconds(500));
  Outcome read = reader.Release();
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out.size(), encoded->size());
  EXPECT_TRUE(read.out == *encoded);
  EXPECT_TRUE(EndsWithin(children[0], ServingEndBound));
}

TEST_F(WaylandClipboard, ACompositorThatIsNotThereFailsAfterTheTwoLines) {
  Outcome outcome = AsDesktopUser({programFolder + "/condivo", "-p", "x"}, "wayland-none");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
  EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: cannot connect to the Wayland display wayland-none ("))
      << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with("); wl-copy failed with exit status 1\r\n")) << outcome.err;
}

}  // namespace
