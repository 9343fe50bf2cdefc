// condivo.exe as a process under Wine: console bytes, the clipboard, and the
// network commands against Wine's own services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "ExpectedUsage.h"
#include "PasswordText.h"
#include "SystemErrorText.h"
#include "TestText.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

using TestText::CrLfLines;
using WinProcess::Outcome;
using WinProcess::Printable;

Outcome Condivo(const std::vector<std::wstring>& arguments, const WinProcess::Options& options = {}) {
  return WinProcess::Run(WinProcess::WindowsPath(CONDIVO_PROGRAM), arguments, options);
}

const std::string Usage = CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)});

// What the password becomes after the cipher: the low 8 bits of each unit.
std::u16string LowBytes(const std::wstring& text) {
  std::u16string out;
  for (wchar_t c : text) out += static_cast<char16_t>(c & 0xFF);
  return out;
}

void PutOnClipboard(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  ASSERT_TRUE(set);
}

// Read back by another program, as a user pasting it would.
std::string ClipboardAsSeenByAnotherProgram() {
  Outcome reader = WinProcess::Run(WinProcess::WindowsPath(CLIPBOARD_READER), std::wstring());
  EXPECT_EQ(reader.status, 0u) << "clipboard reader: 2 = no text, 3 = cannot open";
  return reader.out;
}

// The encoded text of the two lines of "-p", or "" when they are not there.
std::string EncodedLine(const std::string& out) { return TestText::EncodedPasswordOf(out).value_or(""); }

TEST(Usage, ZeroOrOneArgumentPrintsTheSeventeenLinesInCrLf) {
  for (const std::vector<std::wstring>& arguments :
       std::vector<std::vector<std::wstring>>{{}, {L"-p"}, {L"-c"}, {L"-d"}, {L"anything"}, {L""}}) {
    Outcome run = Condivo(arguments);
    SCOPED_TRACE(testing::Message() << arguments.size() << " argument(s)");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.out, Usage) << Printable(run.out);
    EXPECT_EQ(run.out.find("\r\r"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
}

TEST(UnknownSwitch, PrintsNothingAndEndsWithStatusZero) {
  for (const std::vector<std::wstring>& arguments : std::vector<std::vector<std::wstring>>{{L"-P", L"secret"},
                                                                                           {L"/p", L"secret"},
                                                                                           {L"p", L"secret"},
                                                                                           {L"-x", L""},
                                                                                           {L"-p ", L"secret"},
                                                                                           {L"-p\\", L"secret"}}) {
    Outcome run = Condivo(arguments);
    SCOPED_TRACE(testing::Message() << "first argument " << std::string(arguments[0].begin(), arguments[0].end()));
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Console, UnwritableOutputEndsWithStatusOneAndTheSystemsReasonOnStandardError) {
  WinProcess::Options unreadable;
  unreadable.outputUnreadable = true;
  for (const std::vector<std::wstring>& arguments :
       std::vector<std::vector<std::wstring>>{{}, {L"-p", L"s3cret"}, {L"-d", L"\\\\no-such-host\\share"}}) {
    SCOPED_TRACE(testing::Message() << arguments.size() << " argument(s)");
    PutOnClipboard(L"left over");
    Outcome run = Condivo(arguments, unreadable);
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.err, "Cannot write to standard output: " + TestSupport::SystemErrorText(ERROR_NO_DATA) + "\r\n")
        << Printable(run.err);
    // The clipboard comes after the lines: it is never reached.
    EXPECT_EQ(ClipboardAsSeenByAnotherProgram(), "left over");
  }
}

TEST(EncodeCommand, PrintsTwoLinesAndLeavesExactlyTheEncodedTextOnTheClipboard) {
  struct Case {
    std::vector<std::wstring> arguments;
    std::wstring clear;
    std::string err = "";  // the warning for characters above U+00FF
  };
  for (const Case& c : std::vector<Case>{
           {{L"-p", L"s3cret"}, L"s3cret"},
           {{L"-p", L""}, L""},
           {{L"-p", L"two words"}, L"two words"},
           {{L"-p", L"ends in \\"}, L"ends in \\"},
           {{L"-p", L"caff\u00E8 \u20AC5"},
            L"caff\u00E8 \u20AC5",
            "Warning: the encoded password keeps only the low 8 bits of each character; changed: U+20AC\r\n"},
           // Units that stand for argument bytes only on Linux are characters here.
           {{L"-p", L"x\xDC80\xDCFF"},
            L"x\xDC80\xDCFF",
            "Warning: the encoded password keeps only the low 8 bits of each character; changed: U+DC80, U+DCFF\r\n"},
           {{L"-p", L"first", L"ignored"}, L"first"}}) {
    SCOPED_TRACE(testing::Message() << "password of " << c.clear.size() << " characters");
    PutOnClipboard(L"left over");
    Outcome run = Condivo(c.arguments);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err, c.err) << Printable(run.err);
    std::string encoded = EncodedLine(run.out);
    ASSERT_FALSE(encoded.empty()) << Printable(run.out);
    EXPECT_EQ(encoded.size(), 2 * (c.clear.size() + 2));
    EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(encoded)), LowBytes(c.clear));
    EXPECT_EQ(ClipboardAsSeenByAnotherProgram(), encoded);
  }
}

// A caller that captures standard output only (a launcher, a scheduled
// task) gives no usable standard error: the warning is lost, nothing else.
TEST(EncodeCommand, AStandardErrorThatCannotBeWrittenChangesNeitherTheClipboardNorTheStatus) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Wine shows the Unix root as Z:, /dev/full among it.
  HANDLE full = CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  ASSERT_FALSE(WriteFile(full, "x", 1, &written, nullptr)) << "a full device refuses every write";
  struct Case {
    const char* name;
    HANDLE error;
  };
  for (const Case& c : std::vector<Case>{{"no handle", nullptr},
                                         {"a handle value that names nothing", reinterpret_cast<HANDLE>(0x7FF0)},
                                         {"a full device", full}}) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(L"left over");
    WinProcess::Options options;
    options.error = c.error;
    Outcome run = Condivo({L"-p", L"Attivit\u00E0\u20AC"}, options);
    EXPECT_EQ(run.status, 0u);
    std::string encoded = EncodedLine(run.out);
    ASSERT_FALSE(encoded.empty()) << Printable(run.out);
    EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(encoded)), LowBytes(L"Attivit\u00E0\u20AC"));
    EXPECT_EQ(ClipboardAsSeenByAnotherProgram(), encoded);
  }
  CloseHandle(full);
}

// Windows keeps no clipboard in its history (Win+V), nor sends it to the
// user's other devices, that says so in its two formats; clipboard managers
// (Ditto, CopyQ) skip one that carries either of the other two.
TEST(EncodeCommand, MarksTheClipboardForNeitherHistoryNorTheCloudClipboardNorClipboardManagers) {
  std::string unicodeText = "#";
  unicodeText += std::to_string(CF_UNICODETEXT);
  // The formats in the order the clipboard lists them, which is the order
  // they were put there.
  auto formats = [] {
    Outcome list = WinProcess::Run(WinProcess::WindowsPath(CLIPBOARD_READER), L"formats");
    EXPECT_EQ(list.status, 0u);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = list.out.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(list.out.substr(start, end - start));
    return lines;
  };
  auto registered = [](const std::vector<std::string>& lines) {
    std::set<std::string> names;
    for (const std::string& line : lines)
      if (!line.starts_with('#')) names.insert(line);
    return names;
  };
  PutOnClipboard(L"left over");
  std::vector<std::string> before = formats();
  EXPECT_EQ(std::count(before.begin(), before.end(), unicodeText), 1) << testing::PrintToString(before);
  EXPECT_EQ(registered(before), std::set<std::string>{});  // plain text carries no marks

  Outcome run = Condivo({L"-p", L"s3cret"});
  ASSERT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(ClipboardAsSeenByAnotherProgram(), EncodedLine(run.out));
  std::vector<std::string> after = formats();
  // Each with a DWORD 0, in the order of its bytes.
  const std::vector<std::string> marks = {"CanIncludeInClipboardHistory 00000000", "CanUploadToCloudClipboard 00000000",
                                          "ExcludeClipboardContentFromMonitorProcessing 00000000",
                                          "Clipboard Viewer Ignore 00000000"};
  EXPECT_EQ(registered(after), std::set<std::string>(marks.begin(), marks.end()));
  // All before the text: had a mark failed, the text would not be there unmarked.
  auto text = std::find(after.begin(), after.end(), unicodeText);
  ASSERT_NE(text, after.end()) << testing::PrintToString(after);
  for (const std::string& mark : marks)
    EXPECT_LT(std::find(after.begin(), after.end(), mark), text) << mark << " in " << testing::PrintToString(after);
}

// Command lines as written, so that the program's own splitting is what
// decides: quotes group and vanish, backslashes stay.
TEST(CommandLine, RawLinesReachTheCommandsAsTheSplittingRuleSays) {
  struct Case {
    std::wstring line;
    bool encodes;  // -p runs; otherwise nothing is printed
    std::wstring clear;
  };
  for (const Case& c : std::vector<Case>{{L"-p say\"hi\"", true, L"sayhi"},
                                         {L"-p \"two  words\" ignored", true, L"two  words"},
                                         {L"-p \"\"", true, L""},
                                         {L"\"-p\" x", true, L"x"},
                                         {L"-p \"ends in \\\" ignored", true, L"ends in \\"},
                                         {L"-p a\"b c\"d", true, L"ab cd"},
                                         {L"\t-p\t\t\"a\"\"b\"", true, L"ab"},
                                         {L"-p \"open quote to the end", true, L"open quote to the end"},
                                         {L"\"-p \"secret x", false, L""},
                                         {L"\"-p secret\" x", false, L""}}) {
    SCOPED_TRACE(testing::Message() << "line of " << c.line.size() << " characters");
    Outcome run = WinProcess::Run(WinProcess::WindowsPath(CONDIVO_PROGRAM), c.line);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err, "");
    if (!c.encodes) {
      EXPECT_EQ(run.out, "") << Printable(run.out);  // a word that is no switch
      continue;
    }
    std::string encoded = EncodedLine(run.out);
    ASSERT_FALSE(encoded.empty()) << Printable(run.out);
    EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(encoded)), LowBytes(c.clear));
  }
}

// The program's own name ends where any other word would; its quotes
// group and vanish. What follows it is what the commands get.
TEST(CommandLine, TheProgramsNameIsAWordLikeAnyOther) {
  const std::wstring path = WinProcess::WindowsPath(CONDIVO_PROGRAM);
  const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
  struct Case {
    std::wstring name;  // the first word as written
    std::wstring line;  // what follows it
    bool encodes;       // -p x runs; otherwise the usage (a single argument)
  };
  for (const Case& c : std::vector<Case>{{L"\"condivo\".exe", L" -p x", true},
                                         {L"\"" + folder + L"condivo\".exe", L" -p x", true},
                                         {L"\"" + path + L"\"", L"\t-p x", true},
                                         {L"\"" + path + L"\"-p", L" x", false},
                                         {L"\"" + path + L"\"\"\"", L" -p x", true}}) {
    SCOPED_TRACE(testing::Message() << "name of " << c.name.size() << " characters, "
                                    << (c.encodes ? "encodes" : "usage"));
    WinProcess::Options options;
    options.nameWord = c.name;
    Outcome run = WinProcess::Run(path, c.line, options);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err, "");
    if (!c.encodes) {
      EXPECT_EQ(run.out, Usage) << Printable(run.out);
      continue;
    }
    std::string encoded = EncodedLine(run.out);
    ASSERT_FALSE(encoded.empty()) << Printable(run.out);
    EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(encoded)), u"x");
  }
}

TEST(EncodeCommand, RunsDrawDifferentPrefixes) {
  std::set<std::string> texts;
  for (int i = 0; i < 4; ++i) texts.insert(EncodedLine(Condivo({L"-p", L"same"}).out));
  // 11000 possible prefixes: two equal draws out of four are already rare.
  EXPECT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.count(""), 0u);
}

// The warning for a password above U+00FF comes all the same, before the
// failure's line: the printed text is then all the user has.
TEST(EncodeCommand, ClipboardHeldOpenByAnotherProcessEndsWithStatusOneAfterTheTwoLines) {
  struct Case {
    std::wstring password;
    std::string warning;
  };
  for (const Case& c : std::vector<Case>{{L"s3cret", ""},
                                         {L"\u0100x\u20AC",
                                          "Warning: the encoded password keeps only the low 8 bits of each character; "
                                          "changed: U+0100, U+20AC\r\n"}}) {
    SCOPED_TRACE(c.warning);
    PutOnClipboard(L"held elsewhere");
    ASSERT_TRUE(OpenClipboard(nullptr));
    WinProcess::Child child(WinProcess::WindowsPath(CONDIVO_PROGRAM), WinProcess::Join({L"-p", c.password}));
    // The second line comes just before the clipboard is tried.
    EXPECT_TRUE(child.WaitForOutput("Copiata negli appunti.\r\n", 30000));
    const ULONGLONG triedFrom = GetTickCount64();
    Outcome run = child.Wait();
    const ULONGLONG tried = GetTickCount64() - triedFrom;
    CloseClipboard();

    // Tried for about 180 ms, the moment clipboard tools hold it after each
    // change, and not much longer.
    std::cout << "clipboard held: failed after " << tried << " ms\n";
    EXPECT_GE(tried, 120u);
    EXPECT_LT(tried, 1200u);

    EXPECT_EQ(run.status, 1u);
    std::string encoded = EncodedLine(run.out);
    ASSERT_FALSE(encoded.empty()) << Printable(run.out);
    EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(encoded)), LowBytes(c.password));
    EXPECT_EQ(run.err, c.warning + "Clipboard unavailable: OpenClipboard: " +
                           TestSupport::SystemErrorText(ERROR_ACCESS_DENIED) + "\r\n")
        << Printable(run.err);
    EXPECT_EQ(ClipboardAsSeenByAnotherProgram(), "held elsewhere");
  }
}

// Folders under the prefix's dosdevices/unc, which Wine shows as \\host\share.
class NetworkCommands : public testing::Test {
 protected:
  void SetUp() override {
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr) << "these tests run under Wine (tests/wine/run-under-wine.sh)";
    SetEnvironmentVariableW(L"CONDIVO_TEST_SERVER", nullptr);  // the test server stays away
    unc_ = std::filesystem::path(WinProcess::WindowsPath(prefix)) / L"dosdevices" / L"unc";
    for (const wchar_t* folder :
         {L"condivo-host\\share\\dir", L"caff\u00E8\\share", L"caff\u00E8\\\u20ACuro", L"\u0434\u043E\u043C\\share"}) {
      std::filesystem::create_directories(unc_ / folder);
      created_.push_back(unc_ / std::filesystem::path(folder).begin()->wstring());
    }
    std::ofstream(unc_ / L"condivo-host\\share\\file.txt") << "not a folder";
  }
  void TearDown() override {
    for (const auto& host : created_) std::filesystem::remove_all(host);
  }

 private:
  std::filesystem::path unc_;
  std::vector<std::filesystem::path> created_;
};

TEST_F(NetworkCommands, PrintOneLineInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "the expected bytes are those of code page 1252";
  std::wstring encoded;
  {
    Condivo::RandomSource random(1);
    std::u16string e = Condivo::EncodePassword(u"s3cret", random);
    encoded.assign(e.begin(), e.end());
  }
  struct Case {
    std::vector<std::wstring> arguments;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {{L"-c", L"\\\\condivo-host\\share", L"alice", encoded},
            "Connessione \"\\\\condivo-host\\share\" gia' esistente."},
           // Tested as typed, not reduced; Windows names ignore case.
           {{L"-c", L"\\\\CONDIVO-HOST\\share\\dir"}, "Connessione \"\\\\CONDIVO-HOST\\share\\dir\" gia' esistente."},
           // Not a folder, or not there: the network service is asked, and
           // its only provider, the test server, has no folder here (no
           // CONDIVO_TEST_SERVER): no network.
           {{L"-c", L"\\\\condivo-host\\share\\file.txt", L"alice", encoded}, "ERROR_NO_NETWORK"},
           {{L"-c", L"\\\\condivo-host\\share\\missing", L"alice", encoded}, "ERROR_NO_NETWORK"},
           {{L"-c", L"\\\\no-such-host\\share", L"alice", encoded}, "ERROR_NO_NETWORK"},
           {{L"-c", L"\\\\no-such-host\\share"}, "ERROR_NO_NETWORK"},
           {{L"-c", L"", L"alice"}, "Non e' stato indicato il nome host"},
           {{L"-d", L"\\\\condivo-host\\share"}, "ERROR_NO_NETWORK"},
           {{L"-d", L"\\\\no-such-host\\share"}, "ERROR_NO_NETWORK"},
           {{L"-d", L""}, "ERROR_NO_NETWORK"},
           // Echoed hosts in code page 1252; what it lacks becomes '?'.
           {{L"-c", L"\\\\caff\u00E8\\share", L"alice", encoded},
            "Connessione \"\\\\caff\xE8\\share\" gia' esistente."},
           {{L"-c", L"\\\\caff\u00E8\\\u20ACuro"}, "Connessione \"\\\\caff\xE8\\\x80uro\" gia' esistente."},
           {{L"-c", L"\\\\\u0434\u043E\u043C\\share"}, "Connessione \"\\\\???\\share\" gia' esistente."}}) {
    SCOPED_TRACE(testing::Message() << "expected " << Printable(c.out));
    Outcome run = Condivo(c.arguments);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.out, c.out + "\r\n") << Printable(run.out);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
