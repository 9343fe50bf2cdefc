// The program loads its connection layer only for the connect and
// disconnect commands, and only from where the build or the install put
// it: beside the program's real path or in the install's library folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;
using TestText::CrLfLines;
namespace fs = std::filesystem;

namespace {

const std::string ModuleName = fs::path(CONDIVO_NET_MODULE).filename().string();

class NetLayerLoad : public testing::Test {
 protected:
  void SetUp() override { folder = MakeTestFolder(); }
  void TearDown() override { RemoveTestFolder(folder); }

  // A copy of the program alone in folder/sub.
  std::string LoneProgram(const std::string& sub) {
    fs::create_directories(folder + "/" + sub);
    std::string program = folder + "/" + sub + "/condivo";
    fs::copy_file(CONDIVO_PROGRAM, program);
    return program;
  }

  // No session bus: a loaded layer answers every command with a line.
  Outcome Condivo(const std::string& program, std::vector<std::string> arguments,
                  std::map<std::string, std::optional<std::string>> environment = {}) {
    arguments.insert(arguments.begin(), program);
    Options options;
    options.environment = std::move(environment);
    options.environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + folder + "/no-such-bus";
    options.environment["PATH"] = folder;
    options.environment["DISPLAY"] = ":99";
    options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    options.workingDirectory = folder;
    return ProcessTest::Run(arguments, options);
  }

  std::string folder;
};

const std::vector<std::vector<std::string>> NetCommands = {{"-c", "\\\\127.0.0.1\\docs", "alice", "00"},
                                                           {"-d", "\\\\127.0.0.1\\docs"}};

TEST_F(NetLayerLoad, EncodingNeedsNoLayer) {
  std::string program = LoneProgram("bin");
  // The clipboard's own server, which -p with a display does need.
  fs::copy_file(CONDIVO_CLIPBOARD_SERVER, folder + "/bin/" + fs::path(CONDIVO_CLIPBOARD_SERVER).filename().string());
  WriteClipboardStandIn(folder, "xclip");
  Outcome outcome = Condivo(program, {"-p", "x"});
  EXPECT_TRUE(TestText::EncodedPasswordOf(outcome.out)) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(NetLayerLoad, AMissingLayerIsAnUnhandledFailureNamingWhereItWasLooked) {
  std::string program = LoneProgram("bin");
  // Neither the working folder nor the library search path is looked in.
  WriteFile(folder + "/" + ModuleName, "not a library");
  for (const std::vector<std::string>& command : NetCommands) {
    Outcome outcome = Condivo(program, command, {{"LD_LIBRARY_PATH", folder}});
    std::string bin = folder + "/bin/";
    EXPECT_EQ(outcome.err, CrLfLines({"Network layer unavailable: no " + bin + ModuleName + ", " + bin +
                                      CONDIVO_NET_MODULE_FROM_PROGRAM + "/" + ModuleName}))
        << command[0];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(NetLayerLoad, ALayerThatDoesNotLoadIsThatFailure) {
  std::string program = LoneProgram("bin");
  std::string module = folder + "/bin/" + ModuleName;
  WriteFile(module, "not a library");
  for (const std::vector<std::string>& command : NetCommands) {
    Outcome outcome = Condivo(program, command);
    EXPECT_TRUE(outcome.err.starts_with("Network layer unavailable: " + module + ": ")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\r\n")) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
  }
}

// A layer that needs a function its library no longer has: all of it is
// bound when it is loaded, so this is the layer that does not load, not
// the dynamic loader's "symbol lookup error" (status 127) at its first call.
TEST_F(NetLayerLoad, ALayerMissingAFunctionDoesNotLoad) {
  std::string program = LoneProgram("bin");
  std::string module = folder + "/bin/" + ModuleName;
  fs::copy_file(VANISHING_NET_MODULE, module);
  fs::copy_file(VANISHED_LIBRARY, folder + "/bin/" + fs::path(VANISHED_LIBRARY).filename().string());
  for (const std::vector<std::string>& command : NetCommands) {
    Outcome outcome = Condivo(program, command);
    EXPECT_TRUE(outcome.err.starts_with("Network layer unavailable: " + module + ": ")) << outcome.err;
    EXPECT_NE(outcome.err.find("condivo_test_vanishing"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\r\n")) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(NetLayerLoad, TheLayerIsFoundBesideTheProgramsRealPathOrInTheInstallsLibraryFolder) {
  // The installed layout, and a link to the build's program from elsewhere.
  std::string installed = LoneProgram("usr/bin");
  fs::path installedModule = fs::path(folder) / "usr/bin" / CONDIVO_NET_MODULE_FROM_PROGRAM / ModuleName;
  fs::create_directories(installedModule.parent_path());
  fs::copy_file(CONDIVO_NET_MODULE, installedModule);
  std::string linked = folder + "/condivo-link";
  fs::create_symlink(CONDIVO_PROGRAM, linked);

  for (const std::string& program : {installed, linked})
    for (const std::vector<std::string>& command : NetCommands) {
      Outcome outcome = Condivo(program, command);
      EXPECT_EQ(outcome.out, CrLfLines({"ERROR_NO_NETWORK"})) << program << " " << command[0] << outcome.err;
      EXPECT_EQ(outcome.status, 0);
    }
}

TEST_F(NetLayerLoad, TheLayerExportsTheThreeCallsAndNothingElse) {
  Outcome symbols =
      ProcessTest::Run({"/usr/bin/nm", "-D", "--defined-only", "--format=just-symbols", CONDIVO_NET_MODULE});
  ASSERT_EQ(symbols.status, 0) << symbols.err;
  std::set<std::string> exported;
  std::istringstream lines(symbols.out);
  for (std::string line; std::getline(lines, line);) exported.insert(line);
  EXPECT_EQ(exported, (std::set<std::string>{"CondivoNetAddConnection", "CondivoNetCancelConnection",
                                             "CondivoNetFileAttributes"}));
}

// A failure inside the layer reaches the user as any unhandled failure
// does: its description on standard error, status 1; never an abort, never
// a network code with status 0.
TEST_F(NetLayerLoad, AFailureInsideTheLayerIsTheProgramsOwnUnhandledFailure) {
  std::string program = LoneProgram("bin");
  fs::copy_file(FAULTY_NET_MODULE, folder + "/bin/" + ModuleName);
  const struct {
    const char* fault;
    std::string line;
  } cases[] = {
      {"memory", "std::bad_alloc"},
      {"thread", "Network layer failed: " + std::generic_category().message(EAGAIN)},
      {"logic", "Network layer failed: an unexpected error inside " + ModuleName},
      {"other", "Network layer failed: an unexpected error inside " + ModuleName},
  };
  for (const auto& c : cases)
    for (const std::vector<std::string>& command : NetCommands) {
      Outcome outcome = Condivo(program, command, {{"CONDIVO_TEST_FAULT", c.fault}});
      EXPECT_EQ(outcome.err, CrLfLines({c.line})) << c.fault << " " << command[0];
      EXPECT_EQ(outcome.out, "") << c.fault << " " << command[0];
      EXPECT_EQ(outcome.status, 1) << c.fault << " " << command[0];
    }
}

}  // namespace
