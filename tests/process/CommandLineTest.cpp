// The real program: usage, dispatch, the encode command's lines and what
// its password text decodes to.
#include <gtest/gtest.h>

#include <cerrno>

#include "ExpectedUsage.h"
#include "PasswordText.h"
#include "RunProcess.h"
#include "SystemErrorText.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;
using TestText::Ascii;
using TestText::CrLfLines;

namespace {

// The program ends each output line with CR LF, so the expected usage lines are joined the same
// way.
const std::string UsageText = CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)});

// Runs the program with a clipboard stand-in that succeeds.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTestFolder();
    WriteClipboardStandIn(folder, "xclip");
  }
  void TearDown() override { RemoveTestFolder(folder); }

  // PATH holds only the test folder, so the xclip written in SetUp is the one the program finds.
  // DISPLAY is set and WAYLAND_DISPLAY is given no value. Inside this fixture, Condivo:: names the
  // program's namespace, because a qualified lookup ignores the member function of the same name.
  Outcome Condivo(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), CONDIVO_PROGRAM);
    Options options;
    options.environment = {{"PATH", folder}, {"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", std::nullopt}};
    return ProcessTest::Run(arguments, options);
  }

  // The encoded password of the encode command's two lines.
  static std::string EncodedFrom(const Outcome& outcome) {
    // EXPECT_TRUE records a failure but lets the test go on, and value_or("") then hands the later
    // checks an empty text.
    std::optional<std::string> encoded = TestText::EncodedPasswordOf(outcome.out);
    EXPECT_TRUE(encoded) << outcome.out;
    return encoded.value_or("");
  }

  std::string folder;
};

TEST_F(CommandLine, NoArgumentOrOneArgumentPrintsTheUsage) {
  // Zero arguments, a lone known option, an unknown word and an empty argument all give the usage
  // with status 0. Only the argument count is streamed, so a failure among the one-argument cases
  // does not say which of them failed.
  for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"-p"}, {"-c"}, {"-d"}, {"x"}, {""}}) {
    Outcome outcome = Condivo(arguments);
    EXPECT_EQ(outcome.out, UsageText) << arguments.size();
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST_F(CommandLine, AnUnknownFirstArgumentWithMoreArgumentsPrintsNothing) {
  // Options match only exactly: "-P", "/p", "-p " with a trailing space and an empty first
  // argument are all unknown, and they print nothing on either stream.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"-P", "x"}, {"/p", "x"}, {"x", "y"}, {"-p ", "x"}, {"", "x"}, {"-C", "\\\\h\\s"}}) {
    Outcome outcome = Condivo(arguments);
    EXPECT_EQ(outcome.out, "") << arguments[0];
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST_F(CommandLine, EncodesTheEmptyPasswordAsFourHexDigits) {
  // Even an empty password yields four lowercase hex digits, and they decode back to the empty
  // text.
  Outcome outcome = Condivo({"-p", ""});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string encoded = EncodedFrom(outcome);
  EXPECT_EQ(encoded.size(), 4u);
  EXPECT_EQ(encoded.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Condivo::DecodePassword(Ascii(encoded)), u"");
}

TEST_F(CommandLine, IgnoresArgumentsAfterThePassword) {
  // Only the argument right after -p is encoded; "b" and "c" are dropped.
  Outcome outcome = Condivo({"-p", "a", "b", "c"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Condivo::DecodePassword(Ascii(EncodedFrom(outcome))), u"a");
}

TEST_F(CommandLine, TwoRunsPrintDifferentTextsForTheSamePassword) {
  // The same password gives a different text on each run, yet both texts decode to it.
  std::string first = EncodedFrom(Condivo({"-p", "s3cret"}));
  std::string second = EncodedFrom(Condivo({"-p", "s3cret"}));
  EXPECT_NE(first, second);
  EXPECT_EQ(Condivo::DecodePassword(Ascii(first)), u"s3cret");
  EXPECT_EQ(Condivo::DecodePassword(Ascii(second)), u"s3cret");
}

// Characters above U+00FF are reduced as ever, and named in a warning;
// bytes that are not UTF-8 stand for themselves and lose nothing.
TEST_F(CommandLine, PasswordsComeBackAsTheLowByteOfEachCharacter) {
  const std::string warning = "Warning: the encoded password keeps only the low 8 bits of each character; changed: ";
  struct Case {
    std::string argument;
    std::u16string decoded;
    std::string err;
  };
  // U+20AC keeps its low byte 0xAC, while è (U+00E8) already fits in one byte. U+1F600 takes two
  // UTF-16 units, D83D and DE00, which reduce to 0x3D and 0x00. Bytes that are not valid UTF-8
  // come back unchanged and raise no warning.
  for (const Case& c : std::vector<Case>{
           {"caff\xC3\xA8 \xE2\x82\xAC"
            "5",
            u"caff\xE8 \xAC"
            "5",
            warning + "U+20AC\r\n"},  // UTF-8 è and €
           {"\xC5\x92\xF0\x9F\x98\x80", std::u16string{0x52, 0x3D, 0x00}, warning + "U+0152, U+1F600\r\n"},
           {"caff\xE8", u"caff\xE8", ""},  // Latin-1, not UTF-8
           {"\xFF\xFE\x80", u"\xFF\xFE\x80", ""}}) {
    Outcome outcome = Condivo({"-p", c.argument});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, c.err) << c.argument;
    std::string encoded = EncodedFrom(outcome);
    EXPECT_EQ(Condivo::DecodePassword(Ascii(encoded)), c.decoded) << c.argument;
    // The text saved in xclip.stdin must equal the printed text byte for byte.
    EXPECT_EQ(ReadFile(folder + "/xclip.stdin"), encoded);
  }
}

TEST_F(CommandLine, ConnectWithAnEmptyHostSaysSo) {
  Outcome outcome = Condivo({"-c", "", "alice", "00ff"});
  EXPECT_EQ(outcome.out, "Non e' stato indicato il nome host\r\n");
  EXPECT_EQ(outcome.status, 0);
}

// Writes to /dev/full fail with ENOSPC. The first pass checks the usage output and the second
// checks the encode output; $0 is the program path given after the script.
TEST(Output, UnwritableStandardOutputEndsWithStatus1AndADescription) {
  Options options;
  options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  for (std::string arguments : {"", " -p x"}) {
    Outcome outcome =
        ProcessTest::Run({"/bin/sh", "-c", "exec \"$0\"" + arguments + " >/dev/full", CONDIVO_PROGRAM}, options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Cannot write to standard output: " + TestSupport::SystemErrorText(ENOSPC) + "\r\n");
  }
}

TEST(Output, AClosedOrBrokenStandardOutputIsAFailureNotASilentEnd) {
  // The first script closes standard output. In the second, sleep gives true time to exit, so the
  // program's write meets a broken pipe. The echoed status must be 1, which rules out a silent end
  // by SIGPIPE.
  for (std::string script :
       {"\"$0\" >&-; echo \"status=$?\" >&2", "{ sleep 0.2; \"$0\"; echo \"status=$?\" >&2; } | true"}) {
    Outcome outcome = ProcessTest::Run({"/bin/bash", "-c", script, CONDIVO_PROGRAM});
    EXPECT_NE(outcome.err.find("Cannot write to standard output"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("status=1"), std::string::npos) << outcome.err;
  }
}

}  // namespace
