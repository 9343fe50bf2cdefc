/*
 * Runs a Windows program with redirected standard streams and collects what it writes. The Child
 * constructor makes the pipes, passes the child's ends to CreateProcessW as inherited handles,
 * then starts two threads that drain standard output and error into strings shared through State
 * under one mutex. Wait stops the child if it runs too long, joins the readers and hands back the
 * exit code and the text. Run combines both steps, and the free helpers build command lines, map
 * paths, convert text and show bytes readably.
 */
#include "WinProcess.h"

#include <mutex>
#include <stdexcept>
#include <thread>

#include "Win32Api.h"

namespace WinProcess {
namespace {

[[noreturn]] void Fail(const char* what) {
  // GetLastError is read here, so this must be called right after the API call that failed, before
  // any other call can overwrite the code.
  throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(GetLastError()));
}

// Owns one handle and closes it on destruction or Reset; both null and INVALID_HANDLE_VALUE count
// as empty. Out exposes the slot for an API to fill and closes nothing first, so it is only used
// on an empty Handle.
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

// A pipe one of whose ends the child inherits.
void ChildPipe(Handle& read, Handle& write, bool childReads) {
  // Both ends are created inheritable and the parent's end is then made non-inheritable: the write
  // end when the child reads, the read end otherwise. This way the child receives only its own
  // end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read.Out(), write.Out(), &inherit, 0)) Fail("CreatePipe");
  if (!SetHandleInformation(childReads ? write.get() : read.get(), HANDLE_FLAG_INHERIT, 0))
    Fail("SetHandleInformation");
}

}  // namespace

// Shared by the constructor, the two reader threads, which capture it by reference, and Wait. Its
// address stays fixed behind the unique_ptr; out and err are guarded by the mutex while the
// readers run.
struct Child::State {
  Options options;
  Handle process, thread, input;
  Handle outRead, errRead;
  std::mutex mutex;
  std::string out, err;
  std::thread outReader, errReader;
  bool waited = false;

  // Ends when ReadFile fails or reads zero bytes, which happens once every write end of the pipe
  // is closed; the lock is held only for the append.
  void ReadAll(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      std::lock_guard lock(mutex);
      into.append(buffer, n);
    }
  }
};

Child::Child(const std::wstring& program, const std::wstring& argumentsText, const Options& options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  // These are the child's ends and are local to the constructor, so they close when it returns.
  Handle outWrite, errWrite, inRead;
  // A caller-provided stream gets no pipe; its read end stays null and its reader thread does
  // nothing.
  if (!options.output) ChildPipe(s.outRead, outWrite, false);
  if (!options.error) ChildPipe(s.errRead, errWrite, false);
  // With the parent's read end closed right away, the pipe has no reader at all.
  if (options.outputUnreadable) s.outRead.Reset();
  if (options.inputPipe) {
    ChildPipe(inRead, s.input, true);
  } else {
    // Without an input pipe, the child reads from NUL, opened as inheritable so CreateProcessW can
    // pass it on.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    *inRead.Out() =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (inRead.get() == INVALID_HANDLE_VALUE) Fail("CreateFileW(NUL)");
  }

  // For example, the program C:\a b\x.exe with the arguments -v gives "C:\a b\x.exe" -v; empty
  // arguments leave a trailing blank.
  std::wstring commandLine = options.nameWord.value_or(Quote(program)) + L" " + argumentsText;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead.get();
  startup.hStdOutput = options.output ? *options.output : outWrite.get();
  startup.hStdError = options.error ? *options.error : errWrite.get();
  PROCESS_INFORMATION info{};
  // CreateProcessW may modify the command line it receives, hence the writable data() buffer; TRUE
  // lets the child inherit the handles set in startup.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &info))
    Fail("CreateProcessW");
  *s.process.Out() = info.hProcess;
  *s.thread.Out() = info.hThread;
  // Only the child may hold the write ends now, or the reads never end.
  // outWrite, errWrite and inRead close here.
  s.errReader = std::thread([&s] {
    if (s.errRead.get() != nullptr) s.ReadAll(s.errRead.get(), s.err);
  });
  s.outReader = std::thread([&s] {
    if (s.outRead.get() != nullptr) s.ReadAll(s.outRead.get(), s.out);
  });
}

// A Child dropped without Wait is terminated with code 255 and then waited for, so both reader
// threads are joined before their std::thread objects are destroyed.
Child::~Child() {
  if (!state_->waited) {
    TerminateProcess(state_->process.get(), 255);
    Wait();
  }
}

void* Child::Process() const { return state_->process.get(); }

// waited counts 5 ms steps, not measured time, and each step ends early once the process has
// exited.
bool Child::WaitForOutput(const std::string& text, unsigned long timeoutMs) {
  for (unsigned long waited = 0;; waited += 5) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->out.find(text) != std::string::npos) return true;
    }
    // One last look under the lock after the child ended or the time ran out, since the reader may
    // have appended text in the meantime.
    if (waited >= timeoutMs || WaitForSingleObject(state_->process.get(), 5) == WAIT_OBJECT_0) {
      std::lock_guard lock(state_->mutex);
      return state_->out.find(text) != std::string::npos;
    }
  }
}

void Child::CloseInput() { state_->input.Reset(); }

Outcome Child::Wait() {
  State& s = *state_;
  Outcome outcome;
  // A child that outlives timeoutMs is terminated and then waited for without a limit, so it
  // reports the exit code 255.
  if (WaitForSingleObject(s.process.get(), s.options.timeoutMs) != WAIT_OBJECT_0) {
    outcome.timedOut = true;
    TerminateProcess(s.process.get(), 255);
    WaitForSingleObject(s.process.get(), INFINITE);
  }
  s.input.Reset();
  if (s.outReader.joinable()) s.outReader.join();
  if (s.errReader.joinable()) s.errReader.join();
  // Marks the child as waited for, so the destructor does not terminate it again.
  s.waited = true;
  DWORD status = 0;
  GetExitCodeProcess(s.process.get(), &status);
  outcome.status = status;
  outcome.out = s.out;
  outcome.err = s.err;
  return outcome;
}

Outcome Run(const std::wstring& program, const std::wstring& argumentsText, const Options& options) {
  return Child(program, argumentsText, options).Wait();
}

Outcome Run(const std::wstring& program, const std::vector<std::wstring>& arguments, const Options& options) {
  return Run(program, Join(arguments), options);
}

// Text without blanks or tabs comes back as it is; "a b" becomes "a b" in double quotes, and an
// empty text becomes a pair of quotes, so it still counts as one argument.
std::wstring Quote(const std::wstring& argument) {
  if (argument.find(L'"') != std::wstring::npos)
    throw std::invalid_argument("a double quote cannot be part of an argument");
  if (!argument.empty() && argument.find_first_of(L" \t") == std::wstring::npos) return argument;
  return L"\"" + argument + L"\"";
}

std::wstring Join(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  // Each argument is quoted and the results are separated by single blanks; an empty list gives an
  // empty text.
  for (const std::wstring& argument : arguments) line += (line.empty() ? L"" : L" ") + Quote(argument);
  return line;
}

std::wstring WindowsPath(const std::string& path) {
  // Each byte is widened on its own, so this mapping is only exact for ASCII paths.
  std::wstring windows(path.begin(), path.end());
  for (wchar_t& c : windows)
    if (c == L'/') c = L'\\';
  // "/tmp/x" becomes Z:\tmp\x; a relative path only gets its slashes turned into backslashes.
  return path.starts_with('/') ? L"Z:" + windows : windows;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures the UTF-8 length and the second fills a string of exactly that
  // size.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // A line feed is shown as \n followed by a real line break, so multi-line output stays
    // readable; for example, the byte 0x1B is shown as \x1B.
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n\n";
    else if (c < 0x20 || c >= 0x7F)
      out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    else
      out += static_cast<char>(c);
  }
  return out;
}

}  // namespace WinProcess
