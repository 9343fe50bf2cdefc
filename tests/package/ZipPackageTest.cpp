// The Windows .zip as a user gets it: unzipped by the fixture into
// PACKAGE_ROOT, the program that came out of it run under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ExpectedUsage.h"
#include "TestText.h"
#include "WinProcess.h"

namespace {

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

TEST(ZipPackage, HoldsTheProgramAndItsDocumentsAsText) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WinProcess::WindowsPath(Root)))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"condivo.exe", "README.md", "condivo.txt", "copyright.txt"}));

  std::string manual = ReadBytes(Root + "/condivo.txt");
  EXPECT_NE(manual.find("EXIT STATUS\r\n"), std::string::npos);
  EXPECT_NE(manual.find("WHAT THE ENCODING PROTECTS AGAINST\r\n"), std::string::npos);
  EXPECT_EQ(manual.find('\b'), std::string::npos);  // no terminal overstriking
  std::size_t bareNewlines = 0;
  for (std::size_t i = 0; i < manual.size(); ++i)
    if (manual[i] == '\n' && (i == 0 || manual[i - 1] != '\r')) ++bareNewlines;
  EXPECT_EQ(bareNewlines, 0u);
  EXPECT_NE(ReadBytes(Root + "/copyright.txt").find("All rights reserved."), std::string::npos);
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
