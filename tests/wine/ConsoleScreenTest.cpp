// condivo.exe writing into a console of its own, read back from the screen
// as the user sees it; and the same commands redirected to a file, where
// callers capture the ANSI bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "TestServer.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

using WinProcess::Printable;

std::string Utf8(std::wstring_view text) {
  std::string bytes(text.size() * 3, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                              static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// -d of a share nobody connected: the server answers "not connected" and
// the line echoes the name as typed.
struct Name {
  std::wstring typed;
  std::string line;  // UTF-8, without CR LF
};
const std::vector<Name> Names = {
    {L"\\\\server\\Attivit\u00E0", "Non c'era connessione presente per \\\\server\\Attivit\u00E0"},
    {L"\\\\server\\\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B",
     "Non c'era connessione presente per \\\\server\\\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B"},
    {L"\\\\server\\Ksi\u0119gowo\u015B\u0107",
     "Non c'era connessione presente per \\\\server\\Ksi\u0119gowo\u015B\u0107"},
};

class ConsoleScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A console window of this process's own, which its children share.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << "AllocConsole: error " << GetLastError();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE) << "CONOUT$: error " << GetLastError();
    // Wide enough that no line of ours wraps.
    ASSERT_TRUE(SetConsoleScreenBufferSize(screen, {200, 100})) << GetLastError();
  }
  static void TearDownTestSuite() {
    CloseHandle(screen);
    FreeConsole();
  }

  // The rows the program left on an empty screen, as the screen holds them.
  static std::vector<std::string> Shown(const std::wstring& arguments, unsigned long status = 0) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    const SHORT width = info.dwSize.X;
    DWORD n = 0;
    FillConsoleOutputCharacterW(screen, L' ', static_cast<DWORD>(width) * info.dwSize.Y, {0, 0}, &n);
    SetConsoleCursorPosition(screen, {0, 0});
    WinProcess::Options console;
    console.output = screen;
    console.error = screen;
    WinProcess::Outcome run = WinProcess::Run(server->ProgramPath(), arguments, console);
    EXPECT_EQ(run.status, status);
    EXPECT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    std::vector<std::string> rows;
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
      std::wstring row(static_cast<std::size_t>(width), L' ');
      ReadConsoleOutputCharacterW(screen, row.data(), width, {0, y}, &n);
      row.resize(n);
      while (!row.empty() && row.back() == L' ') row.pop_back();
      rows.push_back(Utf8(row));
    }
    return rows;
  }

  // The bytes the program wrote into a file given as its standard output.
  static std::string Redirected(const std::wstring& arguments) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / L"condivo-console-test.out";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    WinProcess::Options toFile;
    toFile.output = out;
    WinProcess::Outcome run = WinProcess::Run(server->ProgramPath(), arguments, toFile);
    CloseHandle(out);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err, "");
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::filesystem::remove(file);
    return bytes;
  }

  void SetUp() override { server = std::make_unique<TestServer>(); }
  void TearDown() override { server.reset(); }

  static HANDLE screen;
  static std::unique_ptr<TestServer> server;
};

HANDLE ConsoleScreen::screen = INVALID_HANDLE_VALUE;
std::unique_ptr<TestServer> ConsoleScreen::server;

TEST_F(ConsoleScreen, ShowsNamesAsTypedWhateverTheConsolesCodePage) {
  // Western, Cyrillic and Central European OEM code pages.
  for (UINT codePage : {850u, 866u, 852u}) {
    ASSERT_TRUE(SetConsoleOutputCP(codePage)) << codePage;
    for (const Name& name : Names) {
      SCOPED_TRACE(testing::Message() << "console code page " << codePage << ", " << name.line);
      std::vector<std::string> rows = Shown(L"-d " + name.typed);
      EXPECT_EQ(rows, std::vector<std::string>{name.line});
      std::cout << "code page " << codePage << " screen: " << (rows.empty() ? "" : rows[0]) << "\n";
    }
  }
}

TEST_F(ConsoleScreen, ShowsTheEncodeCommandsLinesAndItsWarning) {
  std::vector<std::string> rows = Shown(L"-p x\u20AC");
  ASSERT_EQ(rows.size(), 3u) << testing::PrintToString(rows);
  EXPECT_TRUE(rows[0].starts_with("Password codificata:  ")) << rows[0];
  EXPECT_EQ(rows[1], "Copiata negli appunti.");
  EXPECT_EQ(rows[2], "Warning: the encoded password keeps only the low 8 bits of each character; changed: U+20AC");
}

// The system's own text for an error, in the system's language, UTF-8.
std::string SystemText(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return Utf8(text);
}

// Standard error is a console window's too: the system's reason, which is
// not ASCII in most languages, shows as the system wrote it, whatever the
// console's code page.
TEST_F(ConsoleScreen, ShowsStandardErrorAsTheSystemWroteIt) {
  const std::string reason = SystemText(ERROR_ACCESS_DENIED);
  // Run in another language (CONDIVO_WINE_LOCALE), the text must be one
  // that ANSI bytes would garble.
  if (std::getenv("CONDIVO_WINE_LOCALE") != nullptr) {
    ASSERT_TRUE(std::any_of(reason.begin(), reason.end(), [](char c) { return (c & 0x80) != 0; })) << reason;
  }
  ASSERT_TRUE(SetConsoleOutputCP(GetOEMCP()));
  ASSERT_TRUE(OpenClipboard(nullptr));  // held here: -p cannot set it
  std::vector<std::string> rows = Shown(L"-p x", 1);
  CloseClipboard();
  ASSERT_EQ(rows.size(), 3u) << testing::PrintToString(rows);
  EXPECT_EQ(rows[2], "Clipboard unavailable: OpenClipboard: " + reason);
  std::cout << "code page " << GetOEMCP() << " screen: " << rows[2] << "\n";
}

// The bytes of each of Names in the ANSI code pages the suite runs in (Wine
// takes it from the locale the test program starts in, and the program
// inherits it): what a code page lacks becomes its best fit or '?'.
const std::map<UINT, std::vector<std::string>> AnsiNames = {
    {1252, {"Attivit\xE0", "?????????", "Ksiegowosc"}},
    {1251, {"Attivita", "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB", "Ksiegowosc"}},
    {1250, {"Attivita", "?????????", "Ksi\xEAgowo\x9C\xE6"}},
};

TEST_F(ConsoleScreen, RedirectedOutputKeepsTheAnsiBytes) {
  auto names = AnsiNames.find(GetACP());
  ASSERT_NE(names, AnsiNames.end()) << "no expected bytes for code page " << GetACP();
  for (std::size_t i = 0; i < Names.size(); ++i) {
    std::string out = Redirected(L"-d " + Names[i].typed);
    EXPECT_EQ(out, "Non c'era connessione presente per \\\\server\\" + names->second[i] + "\r\n")
        << "code page " << GetACP() << ": " << Printable(out);
  }
}

}  // namespace
