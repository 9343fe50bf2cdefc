/*
 * Starts a Windows program with standard input on NUL and both outputs on pipes, then returns what
 * it wrote, its exit code and whether it ran out of time. Run builds the command line with Quote,
 * gives the child only the write ends and the NUL handle, closes its own write ends, and reads
 * both pipes on two threads while it waits. Handle closes each handle when it leaves scope, also
 * when Fail throws.
 */
#include "WinProcess.h"

#include <stdexcept>
#include <thread>

#include "Win32Api.h"

namespace WinProcess {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(GetLastError()));
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE* Out() { return &h_; }
  HANDLE get() const { return h_; }
  void Reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// A pipe whose write end the child inherits.
void ChildPipe(Handle& read, Handle& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read.Out(), write.Out(), &inherit, 0)) Fail("CreatePipe");
  // The read end stays out of the child, so with outputUnreadable no read end remains open
  // anywhere and the child's writes fail.
  if (!SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0)) Fail("SetHandleInformation");
}

// Stops when ReadFile fails, as it does once every write end is closed, or when it returns no
// bytes.
void ReadAll(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
}

}  // namespace

std::wstring Quote(const std::wstring& argument) {
  // An empty argument is still quoted, as "", so it does not vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  // Backslashes are literal except before a quote, where they pair up.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the backslashes double and one more escapes the quote: x\"y becomes "x\\\"y".
    if (c == L'"') backslashes = 2 * backslashes + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

Outcome Run(const std::wstring& program, const std::vector<std::wstring>& arguments,
            const Options& options) {
  Handle outRead, outWrite, errRead, errWrite;
  ChildPipe(outRead, outWrite);
  ChildPipe(errRead, errWrite);
  // Closing the only read end before the child starts makes each write to its standard output
  // fail.
  if (options.outputUnreadable) outRead.Reset();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr));
  if (input.get() == INVALID_HANDLE_VALUE) Fail("CreateFileW(NUL)");

  std::wstring commandLine = Quote(program);
  for (const std::wstring& argument : arguments) commandLine += L" " + Quote(argument);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = outWrite.get();
  startup.hStdError = errWrite.get();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info))
    Fail("CreateProcessW");
  Handle process(info.hProcess), thread(info.hThread);
  // Only the child may hold the write ends now, or the reads never end.
  outWrite.Reset();
  errWrite.Reset();

  Outcome outcome;
  std::thread errReader(ReadAll, errRead.get(), std::ref(outcome.err));
  // Both pipes are drained at the same time, so a child blocked on a full pipe cannot hold up the
  // wait below.
  std::thread outReader([&] {
    if (outRead.get() != nullptr) ReadAll(outRead.get(), outcome.out);
  });
  if (WaitForSingleObject(process.get(), options.timeoutMs) != WAIT_OBJECT_0) {
    outcome.timedOut = true;
    // After a timeout the exit code is 255; the second wait makes sure the process has ended
    // before the readers are joined.
    TerminateProcess(process.get(), 255);
    WaitForSingleObject(process.get(), INFINITE);
  }
  outReader.join();
  errReader.join();
  DWORD status = 0;
  GetExitCodeProcess(process.get(), &status);
  outcome.status = status;
  return outcome;
}

std::wstring WindowsPath(const std::string& path) {
  std::wstring windows(path.begin(), path.end());
  for (wchar_t& c : windows)
    if (c == L'/') c = L'\\';
  // Each byte becomes one wchar_t: /tmp/x becomes Z:\tmp\x, while a relative path gets no drive.
  return path.starts_with('/') ? L"Z:" + windows : windows;
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace WinProcess
