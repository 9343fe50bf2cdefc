// The MSI as a site deploys it, under Wine: msiexec installs it per machine,
// a newer or rebuilt package replaces it, and its uninstall leaves nothing
// behind (files, the PATH entry, the installed programs entry).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ExpectedUsage.h"
#include "TestText.h"
#include "Win32Api.h"
#include "WinProcess.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const EnvironmentKey = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t* const UninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

unsigned long Msiexec(const std::wstring& action, const std::string& package) {
  WinProcess::Outcome run =
      WinProcess::Run(L"C:\\windows\\system32\\msiexec.exe",
                      action + L" " + WinProcess::Quote(WinProcess::WindowsPath(package)) + L" /qn");
  EXPECT_FALSE(run.timedOut);
  return run.status;
}

fs::path InstallFolder() {
  wchar_t folder[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH);
  return fs::path(std::wstring(folder, n)) / L"Condivo";
}

std::wstring Value(HKEY key, const wchar_t* subkey, const wchar_t* name) {
  DWORD size = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  if (RegGetValueW(key, subkey, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS) return L"<none>";
  std::wstring text(size / sizeof(wchar_t), L'\0');
  RegGetValueW(key, subkey, name, flags, nullptr, text.data(), &size);
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// The system PATH as its entries, in order (an empty entry is none).
std::vector<std::wstring> SystemPath() {
  std::wstring path = Value(HKEY_LOCAL_MACHINE, EnvironmentKey, L"Path");
  std::vector<std::wstring> entries;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find(L';', start), path.size());
    if (end > start) entries.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The installed programs list: "version, publisher" of each entry named Condivo.
std::vector<std::string> InstalledEntries() {
  HKEY uninstall = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
    return {};
  std::vector<std::string> entries;
  wchar_t name[256];
  for (DWORD i = 0, n = 256; RegEnumKeyExW(uninstall, i, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, n = 256) {
    if (Value(uninstall, name, L"DisplayName") != L"Condivo") continue;
    std::wstring entry = Value(uninstall, name, L"DisplayVersion") + L", " + Value(uninstall, name, L"Publisher");
    entries.emplace_back(entry.begin(), entry.end());  // ASCII
  }
  RegCloseKey(uninstall);
  return entries;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Files(const fs::path& folder) {
  std::set<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class MsiPackage : public testing::Test {
 protected:
  void SetUp() override {
    pathBefore_ = SystemPath();
    ASSERT_EQ(InstalledEntries(), std::vector<std::string>{}) << "a Condivo left installed in the prefix";
    ASSERT_FALSE(fs::exists(InstallFolder()));
  }
  // A test that failed half-way leaves the next one a clean prefix all the same.
  void TearDown() override {
    for (const char* package : {MSI, SITE_MSI, NEWER_MSI})
      if (!InstalledEntries().empty()) Msiexec(L"/x", package);
  }

  // Installed as a site's package puts it: the files, the PATH entry, the entry in the list.
  void ExpectInstalled(const std::string& version, const std::string& publisher) {
    const std::set<std::string> files{"condivo.exe", "README.txt", "condivo.txt", "copyright.txt"};
    EXPECT_EQ(Files(InstallFolder()), files);
    // What the .zip of this build holds, byte for byte.
    for (const std::string& file : files)
      EXPECT_EQ(ReadBytes(InstallFolder() / file), ReadBytes(WinProcess::WindowsPath(ZIP_FOLDER "/" + file))) << file;
    EXPECT_TRUE(ReadBytes(InstallFolder() / L"README.txt").starts_with("Condivo " CONDIVO_VERSION " for Windows\r\n"));
    std::vector<std::wstring> path = pathBefore_;
    path.push_back(InstallFolder().wstring() + L"\\");
    EXPECT_EQ(SystemPath(), path);
    EXPECT_EQ(InstalledEntries(), std::vector<std::string>{version + ", " + publisher});

    WinProcess::Outcome usage = WinProcess::Run(InstallFolder() / L"condivo.exe", std::wstring());
    EXPECT_EQ(usage.status, 0u);
    EXPECT_EQ(usage.out, TestText::CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)}));
  }

  void ExpectNothingLeft() {
    EXPECT_FALSE(fs::exists(InstallFolder())) << "files left: " << testing::PrintToString(Files(InstallFolder()));
    EXPECT_EQ(SystemPath(), pathBefore_);
    EXPECT_EQ(InstalledEntries(), std::vector<std::string>{});
  }

  std::vector<std::wstring> pathBefore_;
};

TEST_F(MsiPackage, InstallsPerMachineOnThePathAndUninstallsWithoutATrace) {
  ASSERT_EQ(Msiexec(L"/i", MSI), 0u);
  ExpectInstalled(CONDIVO_VERSION, PUBLISHER);
  ASSERT_EQ(Msiexec(L"/x", MSI), 0u);
  ExpectNothingLeft();
}

TEST_F(MsiPackage, ANewerPackageReplacesTheInstalledOneAndAnOlderOneIsRefused) {
  ASSERT_EQ(Msiexec(L"/i", MSI), 0u);
  ASSERT_EQ(Msiexec(L"/i", NEWER_MSI), 0u);
  ExpectInstalled(NEWER_VERSION, PUBLISHER);
  EXPECT_NE(Msiexec(L"/i", MSI), 0u);  // a downgrade
  ExpectInstalled(NEWER_VERSION, PUBLISHER);
  ASSERT_EQ(Msiexec(L"/x", NEWER_MSI), 0u);
  ExpectNothingLeft();
}

// A site rebuilds the release with its own settings and publisher.
TEST_F(MsiPackage, ARebuildOfTheSameVersionReplacesTheInstalledOne) {
  ASSERT_EQ(Msiexec(L"/i", MSI), 0u);
  ASSERT_EQ(Msiexec(L"/i", SITE_MSI), 0u);
  ExpectInstalled(CONDIVO_VERSION, SITE_PUBLISHER);
  ASSERT_EQ(Msiexec(L"/x", SITE_MSI), 0u);
  ExpectNothingLeft();
}

}  // namespace
