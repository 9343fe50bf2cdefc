// The Windows .zip as a user gets it: unzipped by the fixture into
// PACKAGE_ROOT, the program that came out of it run under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

#include "ExpectedUsage.h"
#include "FunzioniBase.h"
#include "PasswordText.h"
#include "TestServer.h"
#include "TestText.h"
#include "WinProcess.h"

namespace {

using WinProcess::Printable;

const std::string Root = PACKAGE_ROOT;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(WinProcess::WindowsPath(path)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// The COFF symbol table a linker leaves in an executable: strip removes it.
std::uint32_t SymbolCount(const std::string& executable) {
  std::string bytes = ReadBytes(executable);
  std::size_t header = Little32(bytes, 0x3C);
  EXPECT_EQ(bytes.substr(header, 4), std::string("PE\0\0", 4)) << executable;
  return Little32(bytes, header + 4 + 12);  // after Machine, NumberOfSections, TimeDateStamp, PointerToSymbolTable
}

std::size_t BareNewlines(const std::string& text) {
  std::size_t bare = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bare;
  return bare;
}

TEST(ZipPackage, HoldsTheProgramAndItsDocumentsAsText) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WinProcess::WindowsPath(Root)))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"condivo.exe", "README.txt", "condivo.txt", "copyright.txt"}));
  for (const char* text : {"/README.txt", "/condivo.txt", "/copyright.txt"})
    EXPECT_EQ(BareNewlines(ReadBytes(Root + text)), 0u) << text;
  EXPECT_NE(ReadBytes(Root + "/copyright.txt").find("All rights reserved."), std::string::npos);
  // The manual has letters outside ASCII: the mark says UTF-8 to Notepad and type.
  EXPECT_TRUE(ReadBytes(Root + "/condivo.txt").starts_with("\xEF\xBB\xBF"));
}

// Written for Windows users: what the Linux manual says of Linux is not
// there, what only Windows has is.
TEST(ZipPackage, TheManualIsTheWindowsOne) {
  std::string manual = ReadBytes(Root + "/condivo.txt");
  EXPECT_EQ(manual.find('\b'), std::string::npos);  // no terminal overstriking
  for (const char* heading : {"EXIT STATUS\r\n", "WHAT THE ENCODING PROTECTS AGAINST\r\n", "THE COMMAND LINE\r\n",
                              "WHAT OTHER PROCESSES SEE\r\n", "CODE PAGES\r\n", "CLIPBOARD\r\n"})
    EXPECT_NE(manual.find(heading), std::string::npos) << heading;
  for (const char* linux : {"CLIPBOARD ON LINUX", "CONNECTIONS ON LINUX", "/proc", "gio", "cpack", "xclip", "'s3cret'"})
    EXPECT_EQ(manual.find(linux), std::string::npos) << linux;
}

TEST(ZipPackage, TheManualExplainsEveryErrorNameTheProgramPrints) {
  // Hyphenation may split a long name across lines; compare without it.
  std::string text = TestText::RenderedManualText(ReadBytes(Root + "/condivo.txt"));
  for (const std::string& name : TestText::ErrorNamesNotIn(text)) ADD_FAILURE() << "not explained: " << name;
}

// The README names the folder the zip unpacks into: the one to put on PATH.
TEST(ZipPackage, TheReadmeSaysHowToInstallFromThisZip) {
  std::string readme = ReadBytes(Root + "/README.txt");
  const std::string folder = std::filesystem::path(Root).filename().string();
  EXPECT_TRUE(readme.starts_with("Condivo " CONDIVO_VERSION " for Windows\r\n")) << readme.substr(0, 40);
  EXPECT_NE(readme.find("one folder, " + folder + ", with"), std::string::npos) << folder;
  for (const char* part :
       {"on PATH", "cmd.exe", "PowerShell", "C:\\>condivo -p s3cret\r\n",
        "C:\\>condivo -c \\\\fileserver\\docs OFFICE\\alice ", "C:\\>condivo -d \\\\fileserver\\docs\r\n",
        "What the encoding protects", "clipboard history"})
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  EXPECT_EQ(readme.find("@"), std::string::npos);  // every placeholder filled in
}

// A command example of a shipped text: the command after the cmd.exe
// prompt, and the lines the text shows under it.
struct Example {  // ASCII
  std::string command;
  std::vector<std::string> shown;
};

std::vector<Example> CommandExamples(const std::string& text) {
  const std::string prompt = "C:\\>condivo";
  std::vector<Example> examples;
  bool open = false;
  for (std::string line : TestText::SplitCrLfLines(text)) {
    line.erase(0, line.find_first_not_of(' '));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.starts_with(prompt)) {
      examples.push_back({line.substr(prompt.size()), {}});
      open = true;
    } else if (line.empty() || line.starts_with("PS ")) {
      open = false;
    } else if (open) {
      examples.back().shown.push_back(line);
    }
  }
  return examples;
}

// The servers, shares and account the examples name.
const char ExampleServers[] =
    "account\tOFFICE\\alice\ts3cret\n"
    "share\t\\\\server\\Archivio 2024\n"
    "share\t\\\\fileserver\\docs\n"
    "share\t\\\\fileserver\\Archivio 2024\n";

// Each command example of the manual and the README as rendered, run in
// order from this zip's program, as a user pasting it into cmd.exe would
// (cmd.exe passes these lines on as typed), against the test network
// provider: a wrapped command would run cut short, and print something
// else than what the text shows. -p prints another encoded text each run:
// it must decode to the same password as the text's.
TEST(ZipPackage, EveryCommandExampleIsOneLineThatPrintsWhatTheTextSays) {
  for (const auto& [file, count] :
       std::vector<std::pair<std::string, std::size_t>>{{"/condivo.txt", 3}, {"/README.txt", 4}}) {
    std::vector<Example> examples = CommandExamples(ReadBytes(Root + file));
    EXPECT_EQ(examples.size(), count) << file;
    TestServer server(ExampleServers);
    for (const Example& example : examples) {
      SCOPED_TRACE(file + ": condivo" + example.command);
      std::cout << file << ": C:\\>condivo" << example.command << "\n";
      WinProcess::Outcome run = WinProcess::Run(WinProcess::WindowsPath(Root + "/condivo.exe"),
                                                std::wstring(example.command.begin(), example.command.end()));
      EXPECT_EQ(run.status, 0u);
      EXPECT_EQ(run.err, "");
      std::vector<std::string> printed = TestText::SplitCrLfLines(run.out);
      ASSERT_EQ(printed.size(), example.shown.size()) << Printable(run.out);
      const std::string encoded = "Password codificata:  ";
      for (std::size_t i = 0; i < printed.size(); ++i) {
        if (!example.shown[i].starts_with(encoded)) {
          EXPECT_EQ(printed[i], example.shown[i]);
          continue;
        }
        ASSERT_TRUE(printed[i].starts_with(encoded)) << printed[i];
        EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(printed[i].substr(encoded.size()))),
                  Condivo::DecodePassword(TestText::Ascii(example.shown[i].substr(encoded.size()))));
      }
    }
  }
}

TEST(ZipPackage, ProgramIsStripped) {
  EXPECT_EQ(SymbolCount(Root + "/condivo.exe"), 0u);
  // This test program is not stripped: so the check above can fail.
  EXPECT_GT(SymbolCount(THIS_PROGRAM), 0u);
}

TEST(ZipPackage, UnpackedProgramPrintsTheUsage) {
  const std::string usage = TestText::CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)});
  for (std::vector<std::wstring> arguments : {std::vector<std::wstring>{}, {L"-x"}}) {
    WinProcess::Outcome outcome = WinProcess::Run(WinProcess::WindowsPath(Root + "/condivo.exe"), arguments);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.out, usage) << arguments.size();
    EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace
