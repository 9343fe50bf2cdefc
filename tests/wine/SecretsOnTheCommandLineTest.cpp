// condivo.exe's command line as another process reads it (from the process
// environment block, as process explorers and WMI do) while the program
// waits: on the network service, or on a clipboard held by someone else.
#include <gtest/gtest.h>

#include "PasswordText.h"
#include "ProcessCommandLine.h"
#include "TestServer.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

using WinProcess::Printable;

std::wstring Stars(std::size_t n) { return std::wstring(n, L'*'); }

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);  // ASCII here
  return out;
}

TEST(SecretsOnTheCommandLine, TheEncodedPasswordIsGoneWhileTheConnectionIsMade) {
  TestServer server;
  Condivo::RandomSource random(3);
  std::u16string e = Condivo::EncodePassword(u"s3cret", random);
  const std::wstring encoded(e.begin(), e.end());

  const std::wstring share = L"\\\\server\\slow";
  WinProcess::Child condivo(server.ProgramPath(), L"-c " + share + L" bob " + encoded);
  ASSERT_TRUE(server.WaitUntilHolding(10000)) << "the connection never reached the server";
  std::optional<std::wstring> seen = ProcessCommandLine::FromMemory(condivo.Process());
  server.Release();
  WinProcess::Outcome run = condivo.Wait();

  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(Utf8(*seen), Utf8(WinProcess::Quote(server.ProgramPath()) + L" -c " + Stars(share.size()) + L" *** " +
                              Stars(encoded.size())));
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.out, "Connesso a  \"\\\\server\\slow\"\r\n") << Printable(run.out);
  EXPECT_EQ(server.Log(),
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\slow\" user=\"bob\" password=\"s3cret\" "
            "flags=0 -> 0\n");
}

TEST(SecretsOnTheCommandLine, TheClearPasswordIsGoneWhileTheClipboardIsAwaited) {
  const std::wstring program = WinProcess::WindowsPath(CONDIVO_PROGRAM);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The two lines come before the clipboard: once they are there, the
  // program is trying to open it.
  WinProcess::Child condivo(program, L"-p s3cret");
  bool printed = condivo.WaitForOutput("Copiata negli appunti.\r\n", 10000);
  std::optional<std::wstring> seen = ProcessCommandLine::FromMemory(condivo.Process());
  CloseClipboard();
  WinProcess::Outcome run = condivo.Wait();

  ASSERT_TRUE(printed) << Printable(run.out);
  ASSERT_TRUE(seen.has_value()) << "the program ended before its command line was read";
  EXPECT_EQ(Utf8(*seen), Utf8(WinProcess::Quote(program) + L" -p ******"));
}

}  // namespace
