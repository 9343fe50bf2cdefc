// The encode command's clipboard: a real X server that the program serves
// the selection on itself, read back with xclip; servers that never answer;
// and stand-ins that show which helper is chosen, and what it is handed,
// where the program cannot reach the session's display itself.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <random>
#include <set>
#include <sstream>

#include "BareCompositor.h"
#include "ProcessMemory.h"
#include "RunProcess.h"
#include "ServingChildren.h"
#include "TestFolder.h"
#include "TestText.h"
#include "XRequestor.h"
#include "XServer.h"

using namespace ProcessTest;

namespace {

// What serves the clipboard once the run has ended.
const std::string Server = CONDIVO_CLIPBOARD_SERVER;
const std::string SystemPath = "/usr/local/bin:/usr/bin:/bin";
// No helper can be found there: what the clipboard holds, the program put.
const std::string NoHelpers = "/nonexistent";
// Displays nothing listens on: the program cannot reach them and falls back
// to the helpers (Xvfb -displayfd counts up from :0).
const std::string UnreachableX = ":4711";
const std::string UnreachableWayland = "wayland-none-4711";

std::string EncodedFrom(const std::string& out) {
  return TestText::EncodedPasswordOf(out).value_or("<no encoded line in: " + out + ">");
}

Outcome Encode(const std::string& password, std::map<std::string, std::optional<std::string>> environment) {
  Options options;
  options.environment = std::move(environment);
  options.timeout = std::chrono::seconds(20);
  return ProcessTest::Run({CONDIVO_PROGRAM, "-p", password}, options);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A private X server on a display it picks itself.
class RealClipboard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = StartXServer();
    ASSERT_FALSE(server.display.empty()) << "Xvfb cannot be started: " << server.log;
    display = server.display;
  }

  // The server's end ends whatever still serves on it.
  static void TearDownTestSuite() {
    StopXServer(server);
    EXPECT_TRUE(NoneRunsWithin(Server, "DISPLAY=" + display));
  }

  static Outcome Xclip(const std::vector<std::string>& arguments, const std::string& on = display) {
    std::vector<std::string> argv = {"/usr/bin/xclip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Options options;
    options.environment = {{"DISPLAY", on}};
    options.timeout = std::chrono::seconds(10);
    return ProcessTest::Run(argv, options);
  }

  static std::string ReadClipboard(const std::string& target = "UTF8_STRING", const std::string& on = display) {
    return Xclip({"-o", "-selection", "clipboard", "-t", target}, on).out;
  }

  static XServer server;
  static std::string display;
};

XServer RealClipboard::server;
std::string RealClipboard::display;

TEST_F(RealClipboard, EveryTextTargetGivesThePrintedTextAndTheHintSaysSecret) {
  Outcome outcome = Encode("s3cret", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::string encoded = EncodedFrom(outcome.out);
  std::string listed = ReadClipboard("TARGETS");
  std::set<std::string> targets;
  for (std::size_t start = 0; start < listed.size();) {
    std::size_t end = listed.find('\n', start);
    if (end == std::string::npos) end = listed.size();
    targets.insert(listed.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(targets,
            (std::set<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain;charset=utf-8",
                                   "text/plain", "STRING", "TEXT", "x-kde-passwordManagerHint"}))
      << listed;
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"})
    EXPECT_EQ(ReadClipboard(target), encoded) << target;  // no line end added
  EXPECT_EQ(ReadClipboard("x-kde-passwordManagerHint"), "secret");
  std::string time = Trimmed(ReadClipboard("TIMESTAMP"));
  EXPECT_FALSE(time.empty());
  EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos) << time;
  // A target it does not offer is refused, not answered with the text.
  Outcome refused = Xclip({"-o", "-selection", "clipboard", "-t", "image/png"});
  EXPECT_NE(refused.status, 0);
  EXPECT_EQ(refused.out, "");
}

// The capture of a shell returns as soon as the program ends: the child
// that serves on holds none of its streams.
TEST_F(RealClipboard, ACaptureReturnsAtOnceAndTheClipboardHoldsTheTextAfterwards) {
  for (std::string password : {"x", "another one"}) {
    Options options;
    options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}};
    // The serving child never ends by itself: a capture that waited on it
    // would run into the timeout, however slow the machine.
    options.timeout = std::chrono::seconds(20);
    auto start = std::chrono::steady_clock::now();
    Outcome outcome =
        ProcessTest::Run({"/bin/sh", "-c", "enc=$(\"$0\" -p \"$1\"); status=$?; printf %s \"$enc\"; exit $status",
                          CONDIVO_PROGRAM, password},
                         options);
    auto elapsed = std::chrono::steady_clock::now() - start;
    std::cout << "capture returned after " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
              << " ms\n";
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(outcome.timedOut);
    // The two lines, less the last line end, which the capture drops.
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r")) << outcome.out;
    std::string encoded = EncodedFrom(outcome.out + "\n");
    EXPECT_EQ(ReadClipboard(), encoded);
    EXPECT_EQ(TheServingChild(Server, "DISPLAY=" + display).size(), 1u);  // the next run's took over
  }
}

// A caller that captures standard output only may leave standard error
// closed or unwritable: the warning of -p is lost, nothing else.
TEST_F(RealClipboard, AStandardErrorThatCannotBeWrittenChangesNeitherTheClipboardNorTheStatus) {
  for (const char* redirection : {"2>&-", "2</dev/null", "2>/dev/full"}) {
    SCOPED_TRACE(redirection);
    Options options;
    options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}};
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

// The child keeps nothing of its caller: not its streams or other
// descriptors, not its working folder (a share that -d must find idle), not
// its terminal's hang-up.
TEST_F(RealClipboard, TheServingChildHoldsNothingOfItsCallerAndOutlivesAHangUp) {
  std::string folder = MakeTestFolder();
  Options options;
  options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}};
  options.workingDirectory = folder;
  options.timeout = std::chrono::seconds(5);
  // An open descriptor without close-on-exec, as a careless caller leaves one.
  Outcome outcome =
      ProcessTest::Run({"/bin/sh", "-c", "exec 7<\"$1\"; exec \"$0\" -p x", CONDIVO_PROGRAM, folder}, options);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<pid_t> children = TheServingChild(Server, "DISPLAY=" + display);
  ASSERT_EQ(children.size(), 1u);
  std::string proc = "/proc/" + std::to_string(children[0]);
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd"), "/");
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd")) {
    std::string target = std::filesystem::read_symlink(fd.path());
    int number = std::stoi(fd.path().filename());
    if (number <= 2)
      EXPECT_EQ(target, "/dev/null") << number;
    else
      EXPECT_TRUE(target.starts_with("socket:")) << number << " " << target;  // its X connection only
  }
  // A session of its own: no terminal's job control reaches it.
  std::string stat = ReadFile(proc + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state, parent, group, session;
  fields >> state >> parent >> group >> session;
  EXPECT_EQ(session, std::to_string(children[0])) << stat;
  EXPECT_EQ(kill(children[0], SIGHUP), 0);
  EXPECT_EQ(ReadClipboard(), EncodedFrom(outcome.out));
  EXPECT_EQ(ServingChildren(Server, "DISPLAY=" + display), children);
  RemoveTestFolder(folder);
}

TEST_F(RealClipboard, NoHelperRunsWhenTheDisplayAnswers) {
  std::string bin = MakeTestFolder();
  for (const char* helper : {"xclip", "xsel", "wl-copy"}) WriteClipboardStandIn(bin, helper);
  Outcome outcome = Encode("pass", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", bin}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadClipboard(), EncodedFrom(outcome.out));
  for (const char* helper : {"xclip", "xsel", "wl-copy"})
    EXPECT_FALSE(std::filesystem::exists(bin + "/" + helper + ".args")) << helper;
  RemoveTestFolder(bin);
}

// The serving child ends when another client takes the selection, or when
// its X server goes (on a server of its own).
TEST_F(RealClipboard, TheServingChildEndsWhenAnotherClientCopies) {
  Outcome outcome = Encode("x", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string entry = "DISPLAY=" + display;
  EXPECT_EQ(TheServingChild(Server, entry).size(), 1u);
  // xclip serves one paste, which ends it too.
  Options options;
  options.environment = {{"DISPLAY", display}};
  options.timeout = std::chrono::seconds(10);
  Outcome copied = ProcessTest::Run(
      {"/bin/sh", "-c", "printf other | /usr/bin/xclip -selection clipboard -loops 1 >/dev/null 2>&1"}, options);
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_TRUE(NoneRunsWithin(Server, entry));
  EXPECT_EQ(ReadClipboard(), "other");
}

TEST_F(RealClipboard, TheServingChildEndsWithItsXServer) {
  XServer own = StartXServer();
  ASSERT_FALSE(own.display.empty()) << own.log;
  Outcome outcome = Encode("x", {{"DISPLAY", own.display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string entry = "DISPLAY=" + own.display;
  EXPECT_EQ(ServingChildren(Server, entry).size(), 1u);
  StopXServer(own);
  EXPECT_TRUE(NoneRunsWithin(Server, entry));
}

// The program that serves the clipboard is part of the installation: a
// program without it says so, after the two lines, instead of a helper's
// unmarked copy.
TEST_F(RealClipboard, AProgramWithoutItsClipboardServerSaysWhereItLooked) {
  std::string folder = MakeTestFolder();
  std::filesystem::copy_file(CONDIVO_PROGRAM, folder + "/condivo");
  std::filesystem::permissions(folder + "/condivo", std::filesystem::perms::owner_all);
  Options options;
  options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}};
  options.timeout = std::chrono::seconds(5);
  Outcome outcome = ProcessTest::Run({folder + "/condivo", "-p", "x"}, options);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
  EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: no " + folder + "/condivo-clipboard, ")) << outcome.err;
  EXPECT_TRUE(ServingChildren(folder + "/condivo", "DISPLAY=" + display).empty());
  RemoveTestFolder(folder);
}

// The serving process is a program image of its own, handed the encoded
// text only: nowhere in its memory is the clear password, in any of the
// forms the run held it in (its argument's UTF-8, the UTF-16 text, the
// bytes the cipher takes), while the encoded text is there.
TEST_F(RealClipboard, TheServingProcessMemoryHoldsNoCopyOfTheClearPassword) {
  std::mt19937 random(std::random_device{}());
  std::string letters;
  for (int i = 0; i < 16; ++i) letters += static_cast<char>('a' + random() % 26);
  const std::string clear = "Clear-" + letters + "\u00E8";  // è: UTF-8 C3 A8, Latin-1 E8
  std::string utf16, latin1;
  for (char byte : "Clear-" + letters) {
    utf16 += byte;
    utf16 += '\0';
    latin1 += byte;
  }
  utf16 += "\xE8";
  utf16 += '\0';
  latin1 += "\xE8";
  // The start alone would do for a copy cut short.
  const std::string start = "Clear-" + letters.substr(0, 8);
  std::string startUtf16;
  for (char byte : start) startUtf16 += std::string{byte, '\0'};

  Outcome outcome = Encode(clear, {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string encoded = EncodedFrom(outcome.out);
  std::vector<pid_t> children = TheServingChild(Server, "DISPLAY=" + display);
  ASSERT_EQ(children.size(), 1u);
  MemoryScan scan = ScanMemory(children[0], {clear, utf16, latin1, start, startUtf16, encoded});
  EXPECT_GT(scan.bytesRead, 100000u);
  ASSERT_FALSE(scan.foundIn.empty());  // the encoded text, which it serves
  for (const std::string& hit : scan.foundIn) EXPECT_TRUE(hit.starts_with("5 @ ")) << "found " << hit;
  EXPECT_EQ(ReadClipboard(), encoded);
}

// MULTIPLE, asked for by a client of our own: each pair answered on its
// property, the one it does not offer answered with None.
TEST_F(RealClipboard, MultipleAnswersEachPairAndRefusesWhatIsNotOffered) {
  Outcome outcome = Encode("s3cret", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  XRequestor requestor(display);
  ASSERT_TRUE(requestor.connected());
  xcb_atom_t pairs = requestor.Atom("CONDIVO_TEST_PAIRS"), text = requestor.Atom("CONDIVO_TEST_TEXT"),
             image = requestor.Atom("CONDIVO_TEST_IMAGE"), hint = requestor.Atom("CONDIVO_TEST_HINT"),
             none = XCB_ATOM_NONE;
  std::vector<xcb_atom_t> asked = {requestor.Atom("UTF8_STRING"),
                                   text,
                                   requestor.Atom("image/png"),
                                   image,
                                   requestor.Atom("x-kde-passwordManagerHint"),
                                   hint};
  requestor.SetAtoms(pairs, requestor.Atom("ATOM_PAIR"), asked);
  requestor.Ask(requestor.Atom("MULTIPLE"), pairs);
  std::optional<xcb_atom_t> answered = requestor.Answer(std::chrono::seconds(10));
  ASSERT_TRUE(answered);
  EXPECT_EQ(*answered, pairs);
  std::vector<xcb_atom_t> expected = asked;
  expected[3] = none;
  std::string back = requestor.Property(pairs).first;
  EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * sizeof(xcb_atom_t)));
  EXPECT_EQ(requestor.Property(text).first, EncodedFrom(outcome.out));
  EXPECT_EQ(requestor.Property(image).first, "");
  EXPECT_EQ(requestor.Property(hint).first, "secret");
}

// A paste the serving process was asked for before another client copied
// is answered, even when it reads both only afterwards: it is paused while
// the request and the loss of the selection reach it.
TEST_F(RealClipboard, ARequestBeforeAnotherClientCopiesIsAnsweredWhole) {
  for (std::size_t length : {6u, 40000u}) {
    SCOPED_TRACE(length);
    Outcome outcome = Encode(std::string(length, 'p'),
                             {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<pid_t> children = TheServingChild(Server, "DISPLAY=" + display);
    ASSERT_EQ(children.size(), 1u);
    XRequestor reader(display), copier(display);
    ASSERT_TRUE(reader.connected() && copier.connected());
    xcb_atom_t property = reader.Atom("CONDIVO_TEST_PASTE");
    ASSERT_EQ(kill(children[0], SIGSTOP), 0);
    reader.Ask(reader.Atom("UTF8_STRING"), property);
    copier.TakeClipboard();
    ASSERT_EQ(kill(children[0], SIGCONT), 0);
    std::optional<xcb_atom_t> answered = reader.Answer(std::chrono::seconds(10));
    ASSERT_TRUE(answered) << "no SelectionNotify";
    EXPECT_EQ(*answered, property);
    EXPECT_EQ(reader.Property(property).first, EncodedFrom(outcome.out));
    EXPECT_TRUE(NoneRunsWithin(Server, "DISPLAY=" + display));
  }
}

// A WAYLAND_DISPLAY that no compositor answers to, left from another
// session, does not keep an X session from its clipboard.
TEST_F(RealClipboard, AStaleWaylandNameLeavesTheXClipboardServed) {
  std::string bin = MakeTestFolder();
  for (const char* helper : {"xclip", "xsel", "wl-copy"}) WriteClipboardStandIn(bin, helper);
  Outcome outcome = Encode("pass", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", UnreachableWayland}, {"PATH", bin}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadClipboard(), EncodedFrom(outcome.out));
  EXPECT_EQ(ReadClipboard("x-kde-passwordManagerHint"), "secret");
  for (const char* helper : {"xclip", "xsel", "wl-copy"})
    EXPECT_FALSE(std::filesystem::exists(bin + "/" + helper + ".args")) << helper;
  RemoveTestFolder(bin);
}

// A compositor that answers without data-control (GNOME, whose XWayland
// sets DISPLAY too) is the session's: its helper copies, not ours on the X
// display beside it.
TEST_F(RealClipboard, ACompositorWithoutDataControlBesideAnXDisplayGetsItsHelper) {
  std::string folder = MakeTestFolder();
  BareCompositor compositor(folder);
  ASSERT_FALSE(compositor.socket.empty());
  for (const char* helper : {"xclip", "xsel", "wl-copy"}) WriteClipboardStandIn(folder, helper);
  Outcome before = Encode("first", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
  ASSERT_EQ(before.status, 0) << before.err;
  Outcome outcome =
      Encode("pass word", {{"WAYLAND_DISPLAY", compositor.socket}, {"DISPLAY", display}, {"PATH", folder}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(folder + "/wl-copy.stdin"), EncodedFrom(outcome.out));
  for (const char* helper : {"xclip", "xsel"}) EXPECT_FALSE(std::filesystem::exists(folder + "/" + helper + ".args"));
  EXPECT_TRUE(ServingChildren(Server, "WAYLAND_DISPLAY=" + compositor.socket).empty());
  EXPECT_EQ(ReadClipboard(), EncodedFrom(before.out));  // the X display's clipboard untouched
  RemoveTestFolder(folder);
}

// Runs started at once take the selection from each other: one that asks
// at the moment another takes it is refused by the X server (the other's
// time is later), and asks again. Every run copies; the clipboard then
// holds what one of them printed, and only the one that holds it serves on:
// a run that counted another's ownership as its own would serve nothing
// and never end. Beside xclip copies, the same.
TEST_F(RealClipboard, RunsStartedAtOnceAllCopyAndOnlyTheOwnerServesOn) {
  const std::string entry = "DISPLAY=" + display;
  for (int xclips : {0, 5}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(testing::Message() << xclips << " xclip copies, round " << round);
      std::vector<std::future<Outcome>> runs, copies;
      for (int i = 0; i < 30; ++i)
        runs.push_back(std::async(std::launch::async, [&] {
          return Encode("race", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", NoHelpers}});
        }));
      for (int i = 0; i < xclips; ++i)
        copies.push_back(std::async(std::launch::async, [&, i] {
          Options options;
          options.environment = {{"DISPLAY", display}};
          options.timeout = std::chrono::seconds(20);
          return ProcessTest::Run(
              {"/bin/sh", "-c",
               "printf xclip-" + std::to_string(i) + " | /usr/bin/xclip -i -selection clipboard >/dev/null 2>&1"},
              options);
        }));
      std::set<std::string> printed;
      int failed = 0;
      for (auto& run : runs) {
        Outcome outcome = run.get();
        if (outcome.status != 0) ++failed;
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        printed.insert(EncodedFrom(outcome.out));
      }
      for (int i = 0; i < xclips; ++i) {
        Outcome copied = copies[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(copied.status, 0) << copied.err;
        printed.insert("xclip-" + std::to_string(i));
      }
      EXPECT_EQ(failed, 0);
      EXPECT_EQ(printed.count(ReadClipboard()), 1u);
      // Those that lost it end; at most the owner is left.
      EXPECT_LE(TheServingChild(Server, entry).size(), 1u);
    }
    for (pid_t xclip : ServingChildren("/usr/bin/xclip", entry)) kill(xclip, SIGTERM);
    EXPECT_TRUE(NoneRunsWithin("/usr/bin/xclip", entry));
  }
}

TEST_F(RealClipboard, AnXServerThatIsNotThereFailsAfterTheTwoLines) {
  Outcome outcome = Encode("x", {{"DISPLAY", UnreachableX}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(EncodedFrom(outcome.out).find_first_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n"));
  EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: cannot open the X display " + UnreachableX + " ("))
      << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with("); xclip failed with exit status 1\r\n")) << outcome.err;
}

// A DISPLAY that does not open, plain to hostile: the line names it and
// why, then what else was tried (a helper stand-in that fails).
TEST_F(RealClipboard, ADisplayThatDoesNotOpenIsNamedWithWhyBeforeTheHelpersFailure) {
  std::string bin = MakeTestFolder();
  WriteClipboardStandIn(bin, "xclip", 3);
  struct Case {
    std::string display, shown, why;  // why empty: the system's reason, whatever it is
  };
  for (const Case& c : std::vector<Case>{{UnreachableX, UnreachableX, ""},
                                         {"127.0.0.1:4711", "127.0.0.1:4711", ""},
                                         {"unix:4711", "unix:4711", ""},
                                         {"nonsense", "nonsense", "not a display name"},
                                         {":", ":", "not a display name"},
                                         {display + ".7", display + ".7", "the display has no such screen"},
                                         {UnreachableX + "\nClipboard set", UnreachableX + "\\x0AClipboard set", ""},
                                         {"\x1b[2J" + UnreachableX, "\\x1B[2J" + UnreachableX, ""}}) {
    SCOPED_TRACE(c.shown);
    Outcome outcome = Encode("x", {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", bin}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
    std::string opening = "Clipboard unavailable: cannot open the X display " + c.shown + " (";
    std::string closing = "); xclip failed with exit status 3\r\n";
    EXPECT_TRUE(outcome.err.starts_with(opening)) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(closing)) << outcome.err;
    if (!c.why.empty()) {
      EXPECT_EQ(outcome.err, opening + c.why + closing);
    }
    // One line: the reason between the brackets is the system's, not empty.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_GT(outcome.err.size(), opening.size() + closing.size());
    EXPECT_TRUE(ServingChildren(Server, "DISPLAY=" + c.display).empty());
  }
  RemoveTestFolder(bin);
}

// A socket that takes connections and never answers, as a hung display
// server would: on 127.0.0.1:6000+N for X display 127.0.0.1:N, or as a
// Wayland socket file.
class SilentServer {
 public:
  static SilentServer X11() {
    SilentServer server;
    server.fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = 100; number < 1000; ++number) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(6000 + number));
      if (bind(server.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(server.fd_, 8) == 0) {
        server.name = "127.0.0.1:" + std::to_string(number);
        break;
      }
    }
    return server;
  }
  static SilentServer Wayland(const std::string& folder) {
    SilentServer server;
    server.fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = folder + "/wayland-silent";
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(server.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(server.fd_, 8) == 0)
      server.name = path;
    return server;
  }
  SilentServer(SilentServer&& other) : name(std::move(other.name)), fd_(std::exchange(other.fd_, -1)) {}
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
  }
  std::string name;  // empty when it could not listen

 private:
  SilentServer() = default;
  int fd_ = -1;
};

TEST(SilentDisplay, IsGivenUpAfterThreeSecondsWithStatus1AfterTheTwoLines) {
  std::string folder = MakeTestFolder();
  struct Case {
    SilentServer server;
    std::string variable, server_name;
  };
  Case cases[] = {{SilentServer::X11(), "DISPLAY", "the X display"},
                  {SilentServer::Wayland(folder), "WAYLAND_DISPLAY", "the Wayland compositor"}};
  // Side by side: each waits out the whole bound.
  std::vector<std::future<std::pair<Outcome, std::chrono::steady_clock::duration>>> runs;
  for (Case& c : cases) {
    ASSERT_FALSE(c.server.name.empty()) << c.variable;
    std::map<std::string, std::optional<std::string>> environment = {
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}};
    environment[c.variable] = c.server.name;
    runs.push_back(std::async(std::launch::async, [environment] {
      auto start = std::chrono::steady_clock::now();
      Outcome outcome = Encode("x", environment);
      return std::make_pair(outcome, std::chrono::steady_clock::now() - start);
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.server.name);
    auto [outcome, elapsed] = runs[i].get();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "Clipboard unavailable: " + c.server_name + " did not answer within 3 s\r\n");
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(ServingChildren(Server, c.variable + "=" + c.server.name).empty());  // ended, not left
  }
  RemoveTestFolder(folder);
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
       std::vector<Case>{{UnreachableWayland, std::nullopt, {"wl-copy", "xclip", "xsel"}, "wl-copy", ""},
                         {UnreachableWayland, UnreachableX, {"wl-copy", "xclip", "xsel"}, "wl-copy", ""},
                         {std::nullopt, UnreachableX, {"wl-copy", "xclip", "xsel"}, "xclip", "-selection\nclipboard\n"},
                         {"", UnreachableX, {"wl-copy", "xclip"}, "xclip", "-selection\nclipboard\n"},
                         {std::nullopt, UnreachableX, {"wl-copy", "xsel"}, "xsel", "--clipboard\n--input\n"}}) {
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

// GNOME's compositor offers no data-control: the text goes through wl-copy,
// unmarked, as it always did.
TEST_F(ClipboardHelpers, ACompositorWithoutDataControlGetsTheTextThroughWlCopy) {
  BareCompositor compositor(folder);
  ASSERT_FALSE(compositor.socket.empty());
  WriteClipboardStandIn(folder, "wl-copy");
  Outcome outcome =
      Encode("pass word", {{"WAYLAND_DISPLAY", compositor.socket}, {"DISPLAY", UnreachableX}, {"PATH", folder}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(folder + "/wl-copy.args"), folder + "/wl-copy\n");
  EXPECT_EQ(ReadFile(folder + "/wl-copy.stdin"), EncodedFrom(outcome.out));
}

// The line says, in order, why each display server could not be served,
// then what the helper did.
TEST_F(ClipboardHelpers, EveryWayOfFailingEndsWithStatus1AfterTheTwoLines) {
  WriteClipboardStandIn(folder, "xclip", 3);
  const std::string x = "cannot open the X display " + UnreachableX + " (";
  const std::string wayland = "cannot connect to the Wayland display " + UnreachableWayland + " (";
  struct Case {
    std::optional<std::string> wayland, display;
    std::string path;
    std::vector<std::string> tried;
    std::string last;
  };
  for (const Case& c :
       std::vector<Case>{{std::nullopt,
                          std::nullopt,
                          SystemPath,
                          {},
                          "no desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set)"},
                         {"", "", SystemPath, {}, "no desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set)"},
                         {std::nullopt, UnreachableX, folder, {x}, "xclip failed with exit status 3"},
                         {std::nullopt,
                          UnreachableX,
                          "/nonexistent",
                          {x},
                          "DISPLAY is set but neither xclip nor xsel was found on PATH"},
                         {UnreachableWayland,
                          UnreachableX,
                          folder,
                          {wayland, x},
                          "WAYLAND_DISPLAY is set but wl-copy was not found on PATH"},
                         {UnreachableWayland,
                          std::nullopt,
                          folder,
                          {wayland},
                          "WAYLAND_DISPLAY is set but wl-copy was not found on PATH"}}) {
    SCOPED_TRACE(c.last);
    Outcome outcome = Encode("x", {{"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display}, {"PATH", c.path}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(EncodedFrom(outcome.out).size(), 6u);
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n"));
    // Each reason is "what (why); ", the system's why in the brackets.
    std::size_t at = std::string("Clipboard unavailable: ").size();
    EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: ")) << outcome.err;
    for (const std::string& opening : c.tried) {
      EXPECT_EQ(outcome.err.compare(at, opening.size(), opening), 0) << outcome.err;
      at = outcome.err.find("); ", at);
      ASSERT_NE(at, std::string::npos) << outcome.err;
      at += 3;
    }
    EXPECT_EQ(outcome.err.substr(at), c.last + "\r\n");
  }
}

// The warning about characters the encoding reduces comes however the
// clipboard fails, before the failure's line: the printed text is then all
// the user has, and it cannot log on as typed.
TEST_F(ClipboardHelpers, TheWarningComesBeforeEveryFailure) {
  WriteClipboardStandIn(folder, "xclip", 3);
  const std::string warning =
      "Warning: the encoded password keeps only the low 8 bits of each character; changed: U+0100, U+20AC\r\n";
  struct Case {
    std::optional<std::string> wayland, display;
    std::string path;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt, SystemPath},
                                         {std::nullopt, UnreachableX, "/nonexistent"},
                                         {std::nullopt, UnreachableX, folder},
                                         {UnreachableWayland, std::nullopt, SystemPath}}) {
    SCOPED_TRACE(c.display.value_or("no DISPLAY") + ", " + c.path);
    Outcome outcome =
        Encode("\u0100x\u20AC", {{"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display}, {"PATH", c.path}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(EncodedFrom(outcome.out).size(), 10u) << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n"));
    EXPECT_TRUE(outcome.err.starts_with(warning + "Clipboard unavailable: ")) << outcome.err;
    EXPECT_EQ(TestText::SplitCrLfLines(outcome.err).size(), 2u) << outcome.err;
  }
}

// A helper that ends with status 0 but did not take the whole text has
// copied nothing, or a part: a failure, whatever its status says.
TEST_F(ClipboardHelpers, AHelperThatDidNotReadTheWholeTextIsAFailure) {
  struct Case {
    std::optional<std::string> wayland, display;
    std::string helper, script, taken;
  };
  for (const Case& c :
       std::vector<Case>{{std::nullopt, UnreachableX, "xclip", "exit 0", "0"},
                         {std::nullopt, UnreachableX, "xsel", "/bin/dd bs=1 count=3 of=/dev/null 2>/dev/null", "3"},
                         {UnreachableWayland, std::nullopt, "wl-copy", "exec 0</dev/null; /bin/cat >/dev/null", "0"}}) {
    SCOPED_TRACE(c.helper + ": " + c.script);
    std::string bin = MakeTestFolder();
    WriteFile(bin + "/" + c.helper, "#!/bin/sh\n" + c.script + "\n", /*executable=*/true);
    Outcome outcome = Encode("x", {{"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display}, {"PATH", bin}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
    EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: ")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("; " + c.helper + " ended without reading the text (it took " + c.taken +
                                      " of 6 bytes)\r\n"))
        << outcome.err;
    EXPECT_EQ(TestText::SplitCrLfLines(outcome.err).size(), 1u) << outcome.err;
    RemoveTestFolder(bin);
  }
}

// A helper ended by a signal has not copied anything, whatever it read.
TEST_F(ClipboardHelpers, AHelperEndedByASignalIsAFailure) {
  struct Case {
    std::optional<std::string> wayland, display;
    std::string helper;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, UnreachableX, "xclip"},
                                         {std::nullopt, UnreachableX, "xsel"},
                                         {UnreachableWayland, std::nullopt, "wl-copy"}}) {
    std::string bin = MakeTestFolder();
    WriteFile(bin + "/" + c.helper, "#!/bin/sh\ncat >/dev/null\nkill -KILL $$\n", /*executable=*/true);
    Outcome outcome = Encode("x", {{"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display}, {"PATH", bin}});
    EXPECT_EQ(outcome.status, 1) << c.helper;
    EXPECT_TRUE(outcome.out.ends_with("\r\nCopiata negli appunti.\r\n")) << outcome.out;
    EXPECT_TRUE(outcome.err.starts_with("Clipboard unavailable: cannot ")) << outcome.err;  // the display first
    EXPECT_TRUE(outcome.err.ends_with("); " + c.helper + " was ended by signal 9\r\n")) << outcome.err;
    RemoveTestFolder(bin);
  }
}

// Interrupted while it waits for the display server, the run leaves no
// child behind to take the selection later.
TEST(SilentDisplay, AnInterruptedRunLeavesNoChild) {
  SilentServer server = SilentServer::X11();
  ASSERT_FALSE(server.name.empty());
  Options options;
  options.environment = {{"DISPLAY", server.name}, {"WAYLAND_DISPLAY", std::nullopt}, {"PATH", SystemPath}};
  options.timeout = std::chrono::seconds(10);
  Outcome interrupted = ProcessTest::Run({"/usr/bin/timeout", "-s", "INT", "0.5", CONDIVO_PROGRAM, "-p", "x"}, options);
  EXPECT_EQ(interrupted.status, 124);  // timeout's own: the program did not finish
  EXPECT_TRUE(NoneRunsWithin(Server, "DISPLAY=" + server.name));
}

}  // namespace
