// Platform::CommandLineArguments in a process of its own (ArgumentsProbe.cpp),
// its command line read from this one while it runs.
#include <gtest/gtest.h>

#include "ProcessCommandLine.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

using WinProcess::Utf8;

std::string Ansi(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c == L'\u00E8' ? '\xE8' : static_cast<char>(c);  // the one non-ASCII letter below
  return out;
}

struct Case {
  std::wstring line;   // after the program's name
  std::wstring after;  // the same once the arguments are taken
  std::vector<std::wstring> arguments;
};

TEST(CommandLineArguments, LeaveOnlyTheCommandWordInTheCommandLineOtherProcessesRead) {
  const std::wstring program = WinProcess::WindowsPath(ARGUMENTS_PROBE);
  for (const Case& c : std::vector<Case>{{L"-p s3cret", L"-p ******", {L"-p", L"s3cret"}},
                                         {L"-c \"\\\\server\\Archivio 2024\\\" bob 1a2b3c",
                                          L"-c ************************* *** ******",
                                          {L"-c", L"\\\\server\\Archivio 2024\\", L"bob", L"1a2b3c"}},
                                         {L"-p \"two words\" x", L"-p *********** *", {L"-p", L"two words", L"x"}},
                                         {L"-p a\"b c\"d", L"-p *******", {L"-p", L"ab cd"}},
                                         {L"-p \"\"", L"-p **", {L"-p", L""}},
                                         {L"-p\tcaff\u00E8\t x", L"-p\t*****\t *", {L"-p", L"caff\u00E8", L"x"}},
                                         {L"\"-p\" secret", L"\"-p\" ******", {L"-p", L"secret"}},
                                         {L"-d", L"-d", {L"-d"}},
                                         {L"", L"", {}}}) {
    SCOPED_TRACE(Utf8(c.line));
    WinProcess::Options options;
    options.inputPipe = true;
    options.timeoutMs = 10000;
    WinProcess::Child probe(program, c.line, options);
    ASSERT_TRUE(probe.WaitForOutput("ready\n", 10000));

    const std::wstring expected = WinProcess::Quote(program) + L" " + c.after;
    std::optional<std::wstring> fromMemory = ProcessCommandLine::FromMemory(probe.Process());
    long status = 0;
    std::optional<std::wstring> fromSystem = ProcessCommandLine::FromSystem(probe.Process(), status);
    probe.CloseInput();
    WinProcess::Outcome run = probe.Wait();

    ASSERT_TRUE(fromMemory.has_value());
    EXPECT_EQ(Utf8(*fromMemory), Utf8(expected));
    // Wine 8 has no answer for this class (Windows 8.1 and later have, from
    // the same block the memory read sees); where there is one, it is the same.
    if (fromSystem.has_value())
      EXPECT_EQ(Utf8(*fromSystem), Utf8(expected));
    else
      EXPECT_EQ(status, ProcessCommandLine::InvalidInfoClass);
    std::string report = Utf8(expected) + "\n" + Ansi(expected) + "\n";
    for (const std::wstring& argument : c.arguments) report += Utf8(argument) + "\n";
    EXPECT_EQ(run.out, report + "ready\n") << WinProcess::Printable(run.out);
    EXPECT_EQ(run.status, 0u);
  }
}

}  // namespace
