/*
 * Sets up a test network service for the program. It writes a table of accounts and shares into a
 * new temp folder, one per process and instance, and points CONDIVO_TEST_SERVER at that folder.
 * Programs started while it lives find the table through that variable. Tests then talk to the
 * service through files in the folder: log.txt is read back, a "waiting" file is polled for, and a
 * "release" file is written. The destructor clears the variable, the folder and the server
 * directories left under the Wine prefix.
 */
#include "TestServer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Win32Api.h"

namespace {

const char Table[] =
    "# user, password\n"
    "account\tbob\ts3cret\n"
    "account\talice\twonderland\n"
    "account\tbj\xC3\xB6rn\xE2\x82\xAC\tsm\xC3\xB6rg\xC3\xA5s\n"
    "share\t\\\\server\\Archivio 2024\n"
    "share\t\\\\server\\docs\n"
    "share\t\\\\server\\busy\tbusy\n"
    "share\t\\\\server\\odd\tanswer\t1311\n"
    "share\t\\\\server\\slow\twait\n";

// Where the provider makes the connected shares of the table's servers
// reachable.
void RemoveReachableServers(const std::string& table) {
  const char* prefix = std::getenv("WINEPREFIX");
  // Without WINEPREFIX there is nothing to remove.
  if (prefix == nullptr) return;
  const std::filesystem::path unc = std::filesystem::path(WinProcess::WindowsPath(prefix)) / L"dosdevices" / L"unc";
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("share\t\\\\")) continue;
    // "share\t\\\\" is 8 characters, so the name runs from index 8 to the next backslash:
    // "share\t\\\\server\\docs" gives "server".
    std::string server = line.substr(8, line.find('\\', 8) - 8);  // ASCII names
    std::error_code ignored;
    std::filesystem::remove_all(unc / server, ignored);
  }
}

}  // namespace

TestServer::TestServer() : TestServer(Table) {}

TestServer::TestServer(const std::string& table) : table_(table) {
  // Numbers the instances within a process, so their folders differ: condivo-server-<pid>-1, then
  // -2.
  static int count = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  folder_ = std::filesystem::path(temp) /
            (L"condivo-server-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count));
  std::filesystem::remove_all(folder_);
  RemoveReachableServers(table_);  // connections a failed run left
  std::filesystem::create_directories(folder_);
  std::ofstream(folder_ / L"server.txt", std::ios::binary) << table_;
  SetEnvironmentVariableW(L"CONDIVO_TEST_SERVER", folder_.wstring().c_str());
}

TestServer::~TestServer() {
  SetEnvironmentVariableW(L"CONDIVO_TEST_SERVER", nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  RemoveReachableServers(table_);
}

std::wstring TestServer::ProgramPath() const { return WinProcess::WindowsPath(CONDIVO_PROGRAM); }

WinProcess::Outcome TestServer::Condivo(const std::wstring& argumentsText) const {
  return WinProcess::Run(ProgramPath(), argumentsText);
}

std::string TestServer::Log() const {
  std::ifstream log(folder_ / L"log.txt", std::ios::binary);
  std::ostringstream bytes;
  bytes << log.rdbuf();
  return bytes.str();
}

bool TestServer::WaitUntilHolding(unsigned long timeoutMs) const {
  // Checks every 10 ms. With timeoutMs 0 it returns false at once unless "waiting" already exists.
  for (unsigned long waited = 0; !std::filesystem::exists(folder_ / L"waiting"); waited += 10) {
    if (waited >= timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

// Creates an empty "release" file next to "waiting".
void TestServer::Release() const { std::ofstream(folder_ / L"release") << ""; }
