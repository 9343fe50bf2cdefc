// A stand-in file server behind the system's network service, for the Wine
// tests. mpr.dll loads it as a network provider (tests/services/wine-start.sh
// registers it), so WNetAddConnection3W and WNetCancelConnection2W reach it
// from inside the program under test.
//
// Its folder is named by the environment variable CONDIVO_TEST_SERVER:
//   server.txt    the server's table, UTF-8, one entry a line, fields
//                 separated by tabs:
//                   account <user> <password>
//                   share   <\\server\share> [busy | answer <code> | wait]
//                 busy: a cancel without force answers "open files";
//                 answer: every connection answers that code;
//                 wait: a connection creates "waiting" and holds until
//                 "release" appears (at most 10 s), then goes on as usual.
//   connections/  one file per connection ("<remote>\t<user>"), so that they
//                 last from one run to the next, as a connection table does.
//   log.txt       what each call received and answered, UTF-8, one line a call.
// Without the variable the network is absent: every call answers 1222.
// A connected share can be reached, as on Windows: Wine shows
// $WINEPREFIX/dosdevices/unc/<server>/<share> as \\server\share, so a
// connection makes that folder and its cancel removes it again.
#ifndef UNICODE
#define UNICODE  // npapi.h declares NPAddConnection3 with TCHAR texts
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winnetwk.h>
extern "C" {  // the header declares the entry points without C linkage
#include <npapi.h>
}

#include <optional>
#include <string>
#include <vector>

namespace {

struct Share {
  std::wstring name;
  std::wstring mark;  // "", busy, answer, wait
  DWORD answer = 0;
};

struct Account {
  std::wstring user;
  std::wstring password;
};

struct Table {
  std::vector<Share> shares;
  std::vector<Account> accounts;
};

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& bytes) {
  if (bytes.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size);
  return out;
}

bool SameName(const std::wstring& a, const std::wstring& b) {  // Windows names ignore case
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::optional<std::wstring> Folder() {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"CONDIVO_TEST_SERVER", buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  return std::wstring(buffer, n) + L"\\";
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(file);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes, DWORD access, DWORD disposition) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::vector<std::wstring> Fields(const std::wstring& line) {
  std::vector<std::wstring> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find(L'\t', start);
    fields.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
    if (tab == std::wstring::npos) return fields;
    start = tab + 1;
  }
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty() && line[0] != L'#') lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

Table ReadTable(const std::wstring& folder) {
  Table table;
  for (const std::wstring& line : Lines(Wide(ReadFileBytes(folder + L"server.txt").value_or("")))) {
    std::vector<std::wstring> f = Fields(line);
    if (f[0] == L"account" && f.size() >= 3) table.accounts.push_back({f[1], f[2]});
    if (f[0] == L"share" && f.size() >= 2) {
      Share share{f[1], f.size() >= 3 ? f[2] : L""};
      if (share.mark == L"answer" && f.size() >= 4) share.answer = std::wcstoul(f[3].c_str(), nullptr, 10);
      table.shares.push_back(share);
    }
  }
  return table;
}

// \\server of \\server\share\...
std::wstring ServerOf(const std::wstring& remote) {
  if (remote.rfind(L"\\\\", 0) != 0) return remote;
  return remote.substr(0, remote.find(L'\\', 2));
}

struct Connection {
  std::wstring file;
  std::wstring remote;
  std::wstring user;
};

std::vector<Connection> Connections(const std::wstring& folder) {
  std::vector<Connection> connections;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"connections\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return connections;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::wstring file = folder + L"connections\\" + found.cFileName;
    std::vector<std::wstring> f = Fields(Wide(ReadFileBytes(file).value_or("")));
    connections.push_back({file, f[0], f.size() > 1 ? f[1] : L""});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return connections;
}

// A file name for a connection: the remote name's characters in hex.
std::wstring ConnectionFile(const std::wstring& folder, std::wstring remote) {
  CharLowerBuffW(remote.data(), static_cast<DWORD>(remote.size()));
  std::wstring name;
  for (wchar_t c : remote) {
    wchar_t digits[8];
    wsprintfW(digits, L"%04x", static_cast<unsigned>(c));
    name += digits;
  }
  return folder + L"connections\\" + name;
}

void WaitForRelease(const std::wstring& folder) {
  WriteFileBytes(folder + L"waiting", "", GENERIC_WRITE, CREATE_ALWAYS);
  for (int i = 0; i < 1000 && GetFileAttributesW((folder + L"release").c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(10);
}

std::string Quoted(LPCWSTR text) {
  if (text == nullptr) return "null";
  std::string quoted(1, '"');
  quoted += Utf8(text);
  quoted += '"';
  return quoted;
}

void Log(const std::wstring& folder, const std::string& line) {
  WriteFileBytes(folder + L"log.txt", line + "\n", FILE_APPEND_DATA, OPEN_ALWAYS);
}

// The folder Wine shows as the share, when this runs under Wine.
std::optional<std::wstring> ReachableFolder(const std::wstring& remote) {
  wchar_t prefix[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || remote.rfind(L"\\\\", 0) != 0) return std::nullopt;
  std::wstring path = L"Z:" + std::wstring(prefix, n) + L"\\dosdevices\\unc\\" + remote.substr(2);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

void MakeReachable(const std::wstring& remote) {
  std::optional<std::wstring> path = ReachableFolder(remote);
  if (!path) return;
  // Each level in turn: unc, the server, the share.
  std::size_t unc = path->find(L"\\unc\\") + 4;
  for (std::size_t end = unc; end != std::wstring::npos; end = path->find(L'\\', end + 1))
    CreateDirectoryW(path->substr(0, end).c_str(), nullptr);
  CreateDirectoryW(path->c_str(), nullptr);
}

void MakeUnreachable(const std::wstring& remote) {
  std::optional<std::wstring> path = ReachableFolder(remote);
  if (!path) return;
  RemoveDirectoryW(path->c_str());
  RemoveDirectoryW(path->substr(0, path->rfind(L'\\')).c_str());  // the server's, once empty
}

DWORD Connect(const std::wstring& folder, const NETRESOURCEW& resource, LPCWSTR password, LPCWSTR user) {
  Table table = ReadTable(folder);
  std::wstring remote = resource.lpRemoteName != nullptr ? resource.lpRemoteName : L"";
  std::wstring userName = user != nullptr ? user : L"";
  bool serverKnown = false;
  const Share* share = nullptr;
  for (const Share& s : table.shares) {
    serverKnown = serverKnown || SameName(ServerOf(s.name), ServerOf(remote));
    if (SameName(s.name, remote)) share = &s;
  }
  if (!serverKnown) return ERROR_BAD_NETPATH;
  // One user per server for a logon session, whatever the share.
  for (const Connection& c : Connections(folder))
    if (SameName(ServerOf(c.remote), ServerOf(remote)) && !SameName(c.user, userName))
      return ERROR_SESSION_CREDENTIAL_CONFLICT;
  if (share == nullptr) return ERROR_BAD_NET_NAME;
  if (share->mark == L"answer") return share->answer;
  if (share->mark == L"wait") WaitForRelease(folder);
  bool accepted = false;
  for (const Account& a : table.accounts)
    accepted = accepted || (SameName(a.user, userName) && a.password == (password != nullptr ? password : L""));
  if (!accepted) return ERROR_LOGON_FAILURE;
  CreateDirectoryW((folder + L"connections").c_str(), nullptr);
  WriteFileBytes(ConnectionFile(folder, remote), Utf8(remote + L"\t" + userName), GENERIC_WRITE, CREATE_ALWAYS);
  MakeReachable(remote);
  return NO_ERROR;
}

DWORD Cancel(const std::wstring& folder, const std::wstring& name, BOOL force) {
  Table table = ReadTable(folder);
  for (const Connection& c : Connections(folder)) {
    if (!SameName(c.remote, name)) continue;
    for (const Share& s : table.shares)
      if (SameName(s.name, c.remote) && s.mark == L"busy" && !force) return ERROR_OPEN_FILES;
    DeleteFileW(c.file.c_str());
    MakeUnreachable(c.remote);
    return NO_ERROR;
  }
  return ERROR_NOT_CONNECTED;
}

DWORD AddConnection(const char* call, LPNETRESOURCEW resource, LPWSTR password, LPWSTR user, const std::string& flags) {
  std::optional<std::wstring> folder = Folder();
  if (!folder) return WN_NO_NETWORK;
  DWORD answer = resource == nullptr ? WN_BAD_VALUE : Connect(*folder, *resource, password, user);
  std::string line = call;
  if (resource != nullptr)
    line += " type=" + std::to_string(resource->dwType) + " local=" + Quoted(resource->lpLocalName) +
            " remote=" + Quoted(resource->lpRemoteName);
  line += " user=" + Quoted(user) + " password=" + Quoted(password) + flags + " -> " + std::to_string(answer);
  Log(*folder, line);
  return answer;
}

}  // namespace

extern "C" {

DWORD WINAPI NPGetCaps(DWORD index) {
  switch (index) {
    case WNNC_SPEC_VERSION: return WNNC_SPEC_VERSION51;
    case WNNC_NET_TYPE: return 0x00FA0000;  // a network type of its own
    case WNNC_DRIVER_VERSION: return 1;
    case WNNC_CONNECTION: return WNNC_CON_ADDCONNECTION | WNNC_CON_ADDCONNECTION3 | WNNC_CON_CANCELCONNECTION;
    case WNNC_START: return 1;  // started
    default: return 0;
  }
}

DWORD WINAPI NPAddConnection3(HWND, LPNETRESOURCEW resource, LPWSTR password, LPWSTR user, DWORD flags) {
  return AddConnection("NPAddConnection3", resource, password, user, " flags=" + std::to_string(flags));
}

DWORD WINAPI NPAddConnection(LPNETRESOURCEW resource, LPWSTR password, LPWSTR user) {
  return AddConnection("NPAddConnection", resource, password, user, "");
}

DWORD WINAPI NPCancelConnection(LPWSTR name, BOOL force) {
  std::optional<std::wstring> folder = Folder();
  if (!folder) return WN_NO_NETWORK;
  DWORD answer = name == nullptr ? WN_NOT_CONNECTED : Cancel(*folder, name, force);
  Log(*folder,
      "NPCancelConnection name=" + Quoted(name) + " force=" + std::to_string(force) + " -> " + std::to_string(answer));
  return answer;
}

}  // extern "C"
