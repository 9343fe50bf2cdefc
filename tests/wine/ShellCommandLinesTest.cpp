// The command lines that cmd.exe, Windows PowerShell 5.1 and PowerShell
// 7.3+ build for the README's examples, fed to condivo.exe as those shells
// would start it (CreateProcessW with that line), and what arrives: the
// password -p encoded, the share -d looked for, what -c handed the
// network service. PowerShell is not there to run; its rules are (5.1 and
// 7.3+ 'Legacy': quotes around an argument with a blank, an empty one
// dropped; 7.3+ 'Windows' and 'Standard' for a program such as condivo:
// also backslashes before the closing quote doubled, a quote as \", an
// empty argument as ""; --%: the rest of the line as typed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "ExpectedUsage.h"
#include "PasswordText.h"
#include "TestServer.h"
#include "TestText.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

using WinProcess::Printable;
using WinProcess::Utf8;

const char Table[] =
    "account\tOFFICE\\alice\ts3cret\n"
    "share\t\\\\fileserver\\Archivio 2024\n"
    "share\t\\\\fileserver\\docs\n";

std::string ReadText(const std::string& path) {
  std::ifstream in(std::filesystem::path(WinProcess::WindowsPath(path)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
  std::string shell;
  std::wstring typed;  // as the README and the manual write it
  std::wstring line;   // what that shell hands CreateProcessW after the program
  // What arrives: "password <clear>", "share <name>" (-d, not connected),
  // "connect <log line of the server>", or "usage".
  std::string received;
};

const std::string Connected =
    "connect NPAddConnection3 type=1 local=\"\" remote=\"\\\\fileserver\\Archivio 2024\" user=\"OFFICE\\alice\" "
    "password=\"s3cret\" flags=0 -> 0";

const std::vector<Case> Cases = {
    {"cmd.exe", L"C:\\>condivo -p s3cret", L"-p s3cret", "password s3cret"},
    {"cmd.exe", L"C:\\>condivo -c \"\\\\fileserver\\Archivio 2024\" \"OFFICE\\alice\" d3abc08f9ebea2b2",
     L"-c \"\\\\fileserver\\Archivio 2024\" \"OFFICE\\alice\" d3abc08f9ebea2b2", Connected},
    {"cmd.exe", L"C:\\>condivo -d \"\\\\fileserver\\Archivio 2024\\\"", L"-d \"\\\\fileserver\\Archivio 2024\\\"",
     "share \\\\fileserver\\Archivio 2024\\"},
    {"cmd.exe", L"C:\\>condivo -p \"\"", L"-p \"\"", "password "},
    {"5.1", L"PS C:\\> condivo -c '\\\\fileserver\\Archivio 2024' OFFICE\\alice d3abc08f9ebea2b2",
     L"-c \"\\\\fileserver\\Archivio 2024\" OFFICE\\alice d3abc08f9ebea2b2", Connected},
    {"7.3+", L"PS C:\\> condivo -c '\\\\fileserver\\Archivio 2024' OFFICE\\alice d3abc08f9ebea2b2",
     L"-c \"\\\\fileserver\\Archivio 2024\" OFFICE\\alice d3abc08f9ebea2b2", Connected},
    {"5.1", L"PS C:\\> condivo -d '\\\\fileserver\\Archivio 2024\\'", L"-d \"\\\\fileserver\\Archivio 2024\\\"",
     "share \\\\fileserver\\Archivio 2024\\"},
    {"7.3+", L"PS C:\\> condivo -d '\\\\fileserver\\Archivio 2024\\'", L"-d \"\\\\fileserver\\Archivio 2024\\\\\"",
     "share \\\\fileserver\\Archivio 2024\\\\"},
    {"5.1", L"PS C:\\> condivo --% -d \"\\\\fileserver\\Archivio 2024\\\"", L"-d \"\\\\fileserver\\Archivio 2024\\\"",
     "share \\\\fileserver\\Archivio 2024\\"},
    {"7.3+", L"PS C:\\> condivo --% -d \"\\\\fileserver\\Archivio 2024\\\"", L"-d \"\\\\fileserver\\Archivio 2024\\\"",
     "share \\\\fileserver\\Archivio 2024\\"},
    {"5.1", L"PS C:\\> condivo -p ''", L"-p", "usage"},
    {"7.3+", L"PS C:\\> condivo -p ''", L"-p \"\"", "password "},
    {"5.1", L"PS C:\\> condivo --% -p \"\"", L"-p \"\"", "password "},
    {"7.3+", L"PS C:\\> condivo --% -p \"\"", L"-p \"\"", "password "},
    {"5.1", L"PS C:\\> condivo -p 'a \"b\" c'", L"-p \"a \"b\" c\"", "password a b c"},
    {"7.3+", L"PS C:\\> condivo -p 'a \"b\" c'", L"-p \"a \\\"b\\\" c\"", "password a \\b\\ c"},
};

// What the program shows it received.
std::string Received(const TestServer& server, const WinProcess::Outcome& run) {
  const std::string usage = TestText::CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)});
  if (run.out == usage) return "usage";
  if (std::optional<std::string> encoded = TestText::EncodedPasswordOf(run.out)) {
    std::u16string clear = Condivo::DecodePassword(TestText::Ascii(*encoded));
    return "password " + std::string(clear.begin(), clear.end());  // ASCII here
  }
  const std::string notConnected = "Non c'era connessione presente per ";
  if (run.out.starts_with(notConnected) && run.out.ends_with("\r\n"))
    return "share " + run.out.substr(notConnected.size(), run.out.size() - notConnected.size() - 2);
  std::string log = server.Log();
  if (run.out.starts_with("Connesso a  ") && log.ends_with("\n")) return "connect " + log.substr(0, log.size() - 1);
  return "unexpected output " + Printable(run.out) + ", server log " + log;
}

TEST(ShellCommandLines, ReachTheProgramAsTheManualSays) {
  // The examples are the shipped texts' own.
  const std::string readme = ReadText(README_TEXT), manual = ReadText(MANUAL_TEXT);
  std::cout << "shell | typed | command line | received\n";
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.shell + ": " + Utf8(c.typed));
    if (c.typed.starts_with(L"PS ")) {
      EXPECT_NE(readme.find("  " + Utf8(c.typed) + "\r\n"), std::string::npos) << "not in README.txt";
      // The manual's examples name \\server.
      std::string inManual = Utf8(c.typed);
      for (std::size_t at; (at = inManual.find("fileserver")) != std::string::npos;) inManual.replace(at, 10, "server");
      if (inManual.find("alice") == std::string::npos) {
        EXPECT_NE(manual.find("    " + inManual + "\r\n"), std::string::npos) << "not in condivo.txt";
      }
    }
    TestServer server(Table);
    WinProcess::Outcome run = server.Condivo(c.line);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err, "");
    std::string received = Received(server, run);
    EXPECT_EQ(received, c.received);
    std::cout << c.shell << " | " << Utf8(c.typed) << " | " << Utf8(c.line) << " | " << received << "\n";
  }
}

}  // namespace
