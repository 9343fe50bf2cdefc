// The MSI as a site deploys it, under Wine: msiexec installs it per machine,
// into the default folder or one the site names, a newer or rebuilt package
// replaces it in that folder, and its uninstall leaves nothing behind
// (files, the PATH entry, the installed programs entry).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "ExpectedUsage.h"
#include "TestText.h"
#include "Win32Api.h"
#include "WinProcess.h"

// After the Windows types they use.
#include <msi.h>
#include <msidefs.h>
#include <msiquery.h>
#include <wtypes.h>

namespace {

namespace fs = std::filesystem;

const wchar_t* const EnvironmentKey = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t* const UninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

unsigned long Msiexec(const std::wstring& action, const std::string& package, const std::wstring& properties = L"") {
  WinProcess::Outcome run =
      WinProcess::Run(L"C:\\windows\\system32\\msiexec.exe",
                      action + L" " + WinProcess::Quote(WinProcess::WindowsPath(package)) + properties + L" /qn");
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

// A site's folder, with a blank and a letter outside ASCII.
const wchar_t* const SiteFolder = L"C:\\Programmi\\Condiv\u00F2 2024";

std::wstring SystemPathText() { return Value(HKEY_LOCAL_MACHINE, EnvironmentKey, L"Path"); }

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
    entries.push_back(
        WinProcess::Utf8(Value(uninstall, name, L"DisplayVersion") + L", " + Value(uninstall, name, L"Publisher")));
  }
  RegCloseKey(uninstall);
  return entries;
}

// The one entry named Condivo in the installed programs list, as Windows'
// "Apps" page and inventory tools read it.
struct Entry {
  std::wstring installLocation;
  std::wstring displayVersion;
  std::wstring noModify;  // the DWORDs as decimal text, "<none>" when absent
  std::wstring noRepair;
};

std::optional<Entry> InstalledEntry() {
  HKEY uninstall = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<Entry> found;
  wchar_t name[256];
  for (DWORD i = 0, n = 256; RegEnumKeyExW(uninstall, i, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, n = 256) {
    if (Value(uninstall, name, L"DisplayName") != L"Condivo") continue;
    auto flag = [&](const wchar_t* value) -> std::wstring {
      DWORD data = 0, size = sizeof data;
      if (RegGetValueW(uninstall, name, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return L"<none>";
      return std::to_wstring(data);
    };
    found = Entry{Value(uninstall, name, L"InstallLocation"), Value(uninstall, name, L"DisplayVersion"),
                  flag(L"NoModify"), flag(L"NoRepair")};
  }
  RegCloseKey(uninstall);
  return found;
}

std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }  // ASCII

// The package's summary author, as Windows Installer reads it in the
// summary's code page.
std::string SummaryAuthor(const std::string& package) {
  MSIHANDLE summary = 0;
  if (MsiGetSummaryInformationW(0, WinProcess::WindowsPath(package).c_str(), 0, &summary) != ERROR_SUCCESS)
    return "<no summary>";
  UINT type = 0;
  INT number = 0;
  FILETIME time{};
  wchar_t text[512];
  DWORD size = 512;
  UINT read = MsiSummaryInfoGetPropertyW(summary, PID_AUTHOR, &type, &number, &time, text, &size);
  MsiCloseHandle(summary);
  return read == ERROR_SUCCESS && type == VT_LPSTR ? WinProcess::Utf8(std::wstring(text, size)) : "<no author>";
}

// What Explorer's Details tab shows: the fixed version and the strings of
// the program's version resource, read back by the system's own calls.
std::map<std::string, std::string> VersionInformation(const fs::path& program) {
  std::map<std::string, std::string> info;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return info;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr)
    info["(fixed)"] =
        std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
        std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"LegalCopyright",
                              L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    wchar_t* text = nullptr;
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) && text != nullptr)
      info[Narrow(name)] = Narrow(std::wstring(text, length > 0 ? length - 1 : 0));
  }
  return info;
}

// The application manifest the loader reads (resource 1 of type RT_MANIFEST).
std::string Manifest(const fs::path& program) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    HGLOBAL loaded = LoadResource(module, resource);
    const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes != nullptr) text.assign(bytes, SizeofResource(module, resource));
  }
  FreeLibrary(module);
  return text;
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
    pathBefore_ = SystemPathText();
    ASSERT_EQ(InstalledEntries(), std::vector<std::string>{}) << "a Condivo left installed in the prefix";
    ASSERT_FALSE(fs::exists(InstallFolder()));
  }
  // A test that failed half-way leaves the next one a clean prefix all the same.
  void TearDown() override {
    for (const char* package : {MSI, SITE_MSI, NEWER_MSI, SIGNED_DIR "/unsigned.msi", SIGNED_DIR "/signed.msi"})
      if (!InstalledEntries().empty()) Msiexec(L"/x", package);
    std::error_code ignored;
    fs::remove(fs::path(SiteFolder).parent_path(), ignored);
  }

  // Installed as a site's package puts it: the files, the PATH entry, the entry in the list.
  void ExpectInstalled(const std::string& version, const std::string& publisher,
                       const fs::path& folder = InstallFolder()) {
    const std::set<std::string> files{"condivo.exe", "README.txt", "condivo.txt", "copyright.txt"};
    EXPECT_EQ(Files(folder), files);
    // What the .zip of this build holds, byte for byte.
    for (const std::string& file : files)
      EXPECT_EQ(ReadBytes(folder / file), ReadBytes(WinProcess::WindowsPath(ZIP_FOLDER "/" + file))) << file;
    EXPECT_TRUE(ReadBytes(folder / L"README.txt").starts_with("Condivo " CONDIVO_VERSION " for Windows\r\n"));
    // The folder first, the rest of PATH as it was, character for character.
    EXPECT_EQ(WinProcess::Utf8(SystemPathText()), WinProcess::Utf8(folder.wstring() + L"\\;" + pathBefore_));
    EXPECT_EQ(InstalledEntries(), std::vector<std::string>{version + ", " + publisher});

    WinProcess::Outcome usage = WinProcess::Run(folder / L"condivo.exe", std::wstring());
    EXPECT_EQ(usage.status, 0u);
    EXPECT_EQ(usage.out, TestText::CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)}));
  }

  // PATH whole: no part of ours, no separator left where it was.
  void ExpectNothingLeft(const fs::path& folder = InstallFolder()) {
    EXPECT_FALSE(fs::exists(folder)) << "files left: " << testing::PrintToString(Files(folder));
    EXPECT_EQ(WinProcess::Utf8(SystemPathText()), WinProcess::Utf8(pathBefore_));
    EXPECT_EQ(InstalledEntries(), std::vector<std::string>{});
  }

  std::wstring pathBefore_;
};

TEST_F(MsiPackage, InstallsPerMachineOnThePathAndUninstallsWithoutATrace) {
  ASSERT_EQ(Msiexec(L"/i", MSI), 0u);
  ExpectInstalled(CONDIVO_VERSION, PUBLISHER);

  // The entry says where it went, and offers no "Change" for a package
  // without choices.
  std::optional<Entry> entry = InstalledEntry();
  ASSERT_TRUE(entry.has_value());
  std::cout << "installed programs entry: InstallLocation=" << Narrow(entry->installLocation)
            << " NoModify=" << Narrow(entry->noModify) << " DisplayVersion=" << Narrow(entry->displayVersion) << "\n";
  EXPECT_EQ(entry->installLocation, InstallFolder().wstring() + L"\\");
  EXPECT_EQ(entry->noModify, L"1");
  EXPECT_EQ(entry->noRepair, L"<none>");
  EXPECT_EQ(entry->displayVersion, L"" CONDIVO_VERSION);

  // The installed program's version information and manifest.
  const fs::path program = InstallFolder() / L"condivo.exe";
  std::map<std::string, std::string> version = VersionInformation(program);
  for (const auto& [name, text] : version) std::cout << "version " << name << ": " << text << "\n";
  EXPECT_EQ(version, (std::map<std::string, std::string>{
                         {"(fixed)", FILE_VERSION},
                         {"CompanyName", PUBLISHER},
                         {"FileDescription", "Condivo: connect to shared folders with an encoded password"},
                         {"FileVersion", CONDIVO_VERSION},
                         {"LegalCopyright", "Copyright (c) 2026 The Condivo developers. All rights reserved."},
                         {"OriginalFilename", "condivo.exe"},
                         {"ProductName", "Condivo"},
                         {"ProductVersion", CONDIVO_VERSION}}));
  std::string manifest = Manifest(program);
  std::cout << "manifest:\n" << manifest;
  for (const char* part : {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", ">true</longPathAware>",
                           "version=\"" FILE_VERSION "\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  // Redirected output stays in the ANSI code page.
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);

  // Repair (what Windows' own repair runs; Wine has no msiexec /f) puts
  // back what was lost.
  fs::remove(InstallFolder() / L"condivo.txt");
  fs::remove(program);
  ASSERT_EQ(Msiexec(L"/i", MSI, L" REINSTALL=ALL REINSTALLMODE=amus"), 0u);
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
  for (const std::string& entry : InstalledEntries()) std::cout << "installed programs entry: " << entry << "\n";
  ASSERT_EQ(Msiexec(L"/x", SITE_MSI), 0u);
  ExpectNothingLeft();
}

// The folder given to the first install is where the upgrade goes and what
// the uninstall empties, though neither names it; PATH is whole after it.
// The next install, in the default folder, moves to one an upgrade names.
TEST_F(MsiPackage, ASitesFolderIsKeptByTheUpgradeAndTheUninstall) {
  ASSERT_EQ(Msiexec(L"/i", MSI, L" INSTALLDIR=\"" + std::wstring(SiteFolder) + L"\""), 0u);
  ExpectInstalled(CONDIVO_VERSION, PUBLISHER, SiteFolder);
  std::optional<Entry> entry = InstalledEntry();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(WinProcess::Utf8(entry->installLocation), WinProcess::Utf8(std::wstring(SiteFolder) + L"\\"));

  ASSERT_EQ(Msiexec(L"/i", NEWER_MSI), 0u);
  ExpectInstalled(NEWER_VERSION, PUBLISHER, SiteFolder);
  EXPECT_FALSE(fs::exists(InstallFolder()));

  ASSERT_EQ(Msiexec(L"/x", NEWER_MSI), 0u);
  ExpectNothingLeft(SiteFolder);
  EXPECT_FALSE(fs::exists(InstallFolder()));

  ASSERT_EQ(Msiexec(L"/i", MSI), 0u);
  ExpectInstalled(CONDIVO_VERSION, PUBLISHER);
  ASSERT_EQ(Msiexec(L"/i", NEWER_MSI, L" INSTALLDIR=\"" + std::wstring(SiteFolder) + L"\""), 0u);
  ExpectInstalled(NEWER_VERSION, PUBLISHER, SiteFolder);
  EXPECT_FALSE(fs::exists(InstallFolder()));
  ASSERT_EQ(Msiexec(L"/x", NEWER_MSI), 0u);
  ExpectNothingLeft(SiteFolder);
}

// A folder PATH cannot hold whole, or one that depends on the working
// folder: refused before anything is installed, and the log says why.
TEST_F(MsiPackage, AFolderThatIsRelativeOrHoldsASeparatorIsRefusedAndNothingIsInstalled) {
  const std::string log = std::string(MSI) + ".refused.log";
  for (const wchar_t* folder : {L"C:\\Tools;Extra\\Condivo", L"Tools\\Condivo", L"C:Tools\\Condivo",
                                L"\\Tools\\Condivo", L"C:\\Tools\\Condivo;"}) {
    SCOPED_TRACE(WinProcess::Utf8(folder));
    std::error_code ignored;
    fs::remove(WinProcess::WindowsPath(log), ignored);
    EXPECT_NE(Msiexec(L"/i", MSI,
                      L" INSTALLDIR=\"" + std::wstring(folder) + L"\" /l*v " +
                          WinProcess::Quote(WinProcess::WindowsPath(log))),
              0u);
    std::string written = ReadBytes(WinProcess::WindowsPath(log));
    EXPECT_NE(written.find("INSTALLDIR_REFUSED = The folder INSTALLDIR=" + WinProcess::Utf8(folder) +
                           " is refused: it must be a full path with a drive"),
              std::string::npos)
        << written.size() << " bytes of log";
    ExpectNothingLeft();
    EXPECT_FALSE(fs::exists(L"C:\\Tools"));
  }
}

// A repair or an uninstall given another folder works on the one installed:
// the files, the PATH part and the entry, nothing in the other folder.
TEST_F(MsiPackage, ARepairOrAnUninstallGivenAnotherFolderWorksOnTheInstalledOne) {
  const std::wstring elsewhere = L" INSTALLDIR=\"" + std::wstring(SiteFolder) + L"\"";
  ASSERT_EQ(Msiexec(L"/i", MSI), 0u);
  fs::remove(InstallFolder() / L"condivo.txt");
  ASSERT_EQ(Msiexec(L"/i", MSI, elsewhere + L" REINSTALL=ALL REINSTALLMODE=amus"), 0u);
  ExpectInstalled(CONDIVO_VERSION, PUBLISHER);
  EXPECT_FALSE(fs::exists(SiteFolder));

  ASSERT_EQ(Msiexec(L"/x", MSI, elsewhere), 0u);
  ExpectNothingLeft();
  EXPECT_FALSE(fs::exists(SiteFolder));
}

// Publishers a site may name, each in the installed programs entry and
// the package's summary as written, nothing of it expanded or lost.
TEST_F(MsiPackage, EveryPublisherReadsBackInTheEntryAndTheSummary) {
  std::ifstream index(fs::path(WinProcess::WindowsPath(PUBLISHER_PACKAGES "/publishers.txt")));
  ASSERT_TRUE(index) << PUBLISHER_PACKAGES "/publishers.txt";
  int packages = 0;
  for (std::string line; std::getline(index, line);) {
    std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string package = PUBLISHER_PACKAGES "/" + line.substr(0, tab);
    const std::string publisher = line.substr(tab + 1);
    SCOPED_TRACE(publisher);
    ++packages;
    EXPECT_EQ(SummaryAuthor(package), publisher);
    ASSERT_EQ(Msiexec(L"/i", package), 0u);
    EXPECT_EQ(InstalledEntries(), std::vector<std::string>{CONDIVO_VERSION ", " + publisher});
    ASSERT_EQ(Msiexec(L"/x", package), 0u);
    ExpectNothingLeft();
  }
  EXPECT_EQ(packages, PUBLISHER_PACKAGE_COUNT);
}

// One commit's package signed and unsigned: whichever comes second
// replaces the installed one, and its program is the one installed.
TEST_F(MsiPackage, ASignedPackageReplacesAnUnsignedOneAndTheOtherWay) {
  const std::string unsignedMsi = SIGNED_DIR "/unsigned.msi", signedMsi = SIGNED_DIR "/signed.msi";
  for (const std::string& package : {unsignedMsi, signedMsi, unsignedMsi}) {
    SCOPED_TRACE(package);
    const std::string program = package == signedMsi ? SIGNED_DIR "/signed.exe" : SIGNED_DIR "/unsigned.exe";
    ASSERT_FALSE(ReadBytes(WinProcess::WindowsPath(program)).empty()) << program;
    ASSERT_EQ(Msiexec(L"/i", package), 0u);
    EXPECT_EQ(InstalledEntries().size(), 1u);
    EXPECT_TRUE(ReadBytes(InstallFolder() / L"condivo.exe") == ReadBytes(WinProcess::WindowsPath(program)))
        << "the installed condivo.exe is not " << program;
  }
  ASSERT_EQ(Msiexec(L"/x", unsignedMsi), 0u);
  ExpectNothingLeft();
}

}  // namespace
