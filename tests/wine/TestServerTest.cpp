// condivo.exe -c and -d through Wine's own network service (mpr.dll), which
// hands them to the stand-in server of TestServerProvider.cpp: what the
// server received, byte for byte, and the line the program printed.
#include <gtest/gtest.h>

#include "FunzioniBase.h"
#include "PasswordText.h"
#include "TestServer.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

using WinProcess::Printable;

// The encoded password of a clear one, as -p would print it.
std::wstring Enc(const std::u16string& clear) {
  // One generator, seeded with 7 and kept across calls, encodes every password of the run; the
  // server log shows the clear text the provider received, so only the program's decoding is
  // checked.
  static Condivo::RandomSource random(7);
  std::u16string encoded = Condivo::EncodePassword(clear, random);
  // Each UTF-16 code unit becomes one wchar_t, which is also 16 bits wide on Windows, so the text
  // is unchanged.
  return {encoded.begin(), encoded.end()};
}

std::string Ansi(const std::u16string& text) {  // what the program prints: ASCII here
  // Each code unit is cut to one byte, which leaves the text unchanged only while it is ASCII.
  return {text.begin(), text.end()};
}

struct Step {
  std::wstring line;  // the arguments exactly as written
  std::string out;    // the one line printed, without its CR LF
};

// The steps of a scene run in order against one server, so a connection made by one step is seen
// by the next; log is the whole of log.txt afterwards, one line per provider call, with the code
// it returned after the arrow.
struct Scene {
  const char* name;
  std::vector<Step> steps;
  std::string log;  // what the server received, in order
};

// The codes after the arrows are the provider's answers: 1326 a wrong password, 67 an unknown
// share, 53 an unknown server, 1219 a second user on a server already connected, 2250 no such
// connection, 2401 open files on the busy share.
TEST(TestServer, ConnectAndDisconnectReachTheServerThroughTheSystemsNetworkService) {
  // The expected output is bytes in code page 1252, so on another ANSI code page the test stops
  // here instead of failing every scene.
  ASSERT_EQ(GetACP(), 1252u) << "the expected lines are in code page 1252";
  // The leading space lets the steps append this straight after the path, so the provider receives
  // the user bob and the password s3cret.
  const std::wstring bob = L" bob " + Enc(u"s3cret");
  for (const Scene& scene : std::vector<Scene>{
           {"a deep path: the server gets the share root, the line echoes the path as typed",
            {{L"-c \"\\\\server\\Archivio 2024\\anno\\gennaio\"" + bob,
              "Connesso a  \"\\\\server\\Archivio 2024\\anno\\gennaio\""}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\Archivio 2024\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"},
           {"a quoted share path ending in a backslash keeps the arguments after it",
            {{L"-c \"\\\\server\\Archivio 2024\\\"" + bob, "Connesso a  \"\\\\server\\Archivio 2024\\\""}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\Archivio 2024\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"},
           {"a wrong password",
            {{L"-c \\\\server\\docs bob " + Enc(u"s3cre7"), "ERROR_LOGON_FAILURE"}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\docs\" user=\"bob\" "
            "password=\"s3cre7\" flags=0 -> 1326\n"},
           {"a share the server does not have",
            {{L"-c \\\\server\\nothing\\here" + bob, "ERROR_BAD_NET_NAME"}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\nothing\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 67\n"},
           {"a server nobody knows",
            {{L"-c \\\\elsewhere\\docs" + bob, Ansi(FunzioniBase::NetErrorText(ERROR_BAD_NETPATH))}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\elsewhere\\docs\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 53\n"},
           {"only a host, nothing after it: two empty texts, never null",
            {{L"-c \\\\server", "ERROR_BAD_NET_NAME"}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\" user=\"\" password=\"\" flags=0 -> 67\n"},
           {"a second user on a server with a connection, until that one is gone",
            {{L"-c \\\\server\\docs" + bob, "Connesso a  \"\\\\server\\docs\""},
             {L"-c \"\\\\server\\Archivio 2024\" alice " + Enc(u"wonderland"),
              "Connessione \"\\\\server\\Archivio 2024\" gia' presente."},
             {L"-d \\\\server\\docs", "Disconnesso da  \\\\server\\docs"},
             {L"-c \"\\\\server\\Archivio 2024\" alice " + Enc(u"wonderland"),
              "Connesso a  \"\\\\server\\Archivio 2024\""}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\docs\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\Archivio 2024\" user=\"alice\" "
            "password=\"wonderland\" flags=0 -> 1219\n"
            "NPCancelConnection name=\"\\\\server\\docs\" force=0 -> 0\n"
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\Archivio 2024\" user=\"alice\" "
            "password=\"wonderland\" flags=0 -> 0\n"},
           {"-d of a deep path is not reduced to the share; then the share itself, twice",
            {{L"-c \\\\server\\docs" + bob, "Connesso a  \"\\\\server\\docs\""},
             {L"-d \\\\server\\docs\\deep\\er", "Non c'era connessione presente per \\\\server\\docs\\deep\\er"},
             {L"-d \\\\server\\docs", "Disconnesso da  \\\\server\\docs"},
             {L"-d \\\\server\\docs", "Non c'era connessione presente per \\\\server\\docs"}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\docs\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"
            "NPCancelConnection name=\"\\\\server\\docs\\deep\\er\" force=0 -> 2250\n"
            "NPCancelConnection name=\"\\\\server\\docs\" force=0 -> 0\n"
            "NPCancelConnection name=\"\\\\server\\docs\" force=0 -> 2250\n"},
           {"a connected share can be reached: -c again says so without asking the server",
            {{L"-c \\\\server\\docs" + bob, "Connesso a  \"\\\\server\\docs\""},
             {L"-c \\\\server\\docs" + bob, "Connessione \"\\\\server\\docs\" gia' esistente."},
             {L"-d \\\\server\\docs", "Disconnesso da  \\\\server\\docs"},
             {L"-c \\\\server\\docs" + bob, "Connesso a  \"\\\\server\\docs\""}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\docs\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"
            "NPCancelConnection name=\"\\\\server\\docs\" force=0 -> 0\n"
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\docs\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"},
           {"a share with open files is not forced",
            {{L"-c \\\\server\\busy" + bob, "Connesso a  \"\\\\server\\busy\""},
             {L"-d \\\\server\\busy", "ERROR_OPEN_FILES"}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\busy\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 0\n"
            "NPCancelConnection name=\"\\\\server\\busy\" force=0 -> 2401\n"},
           {"a code the program has no name for",
            {{L"-c \\\\server\\odd" + bob, "Errore non specificato durante Condivo. (1311)"}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\odd\" user=\"bob\" "
            "password=\"s3cret\" flags=0 -> 1311\n"},
           {"user and password outside ASCII arrive intact",
            {{L"-c \\\\server\\docs bj\u00F6rn\u20AC " + Enc(u"sm\u00F6rg\u00E5s"),
              "Connesso a  \"\\\\server\\docs\""}},
            "NPAddConnection3 type=1 local=\"\" remote=\"\\\\server\\docs\" user=\"bj\xC3\xB6rn\xE2\x82\xAC\" "
            "password=\"sm\xC3\xB6rg\xC3\xA5s\" flags=0 -> 0\n"},
           {"names outside code page 1252 reach the server intact; the line has their best fit",
            {{L"-d \\\\\u03A9mega\\\u4E2D\u6587", "Non c'era connessione presente per \\\\Omega\\??"}},
            "NPCancelConnection name=\"\\\\\xCE\xA9mega\\\xE4\xB8\xAD\xE6\x96\x87\" force=0 -> 2250\n"}}) {
    // Names the scene in every failure reported inside this loop.
    SCOPED_TRACE(scene.name);
    // A fresh server for each scene: its folder, and so its connections and its log, start empty,
    // and nothing carries over from the scene before.
    TestServer server;
    for (const Step& step : scene.steps) {
      // The step's text reaches the program exactly as typed, unquoted, so the scenes also cover
      // how the program splits its own command line.
      WinProcess::Outcome run = server.Condivo(step.line);
      // Status 0 is expected even when the line reports an error, so each outcome shows only in
      // the printed line.
      EXPECT_EQ(run.status, 0u);
      // Exactly one line ending in CR LF, and nothing at all on standard error.
      EXPECT_EQ(run.out, step.out + "\r\n") << Printable(run.out);
      EXPECT_EQ(run.err, "");
    }
    // Checked after all steps, so an extra call to the server, such as a second -c on a reachable
    // share reaching it, fails the scene even when every printed line matches.
    EXPECT_EQ(server.Log(), scene.log) << Printable(server.Log());
  }
}

}  // namespace
