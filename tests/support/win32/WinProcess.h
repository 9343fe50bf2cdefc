// Runs a Windows program as a child process and collects what it wrote.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WinProcess {

struct Outcome {
  unsigned long status = 0;  // exit code
  bool timedOut = false;
  std::string out;  // standard output, bytes as written
  std::string err;
};

struct Options {
  unsigned long timeoutMs = 60000;
  // Standard output is a pipe nobody reads: every write to it fails.
  bool outputUnreadable = false;
  // Standard input is a pipe that stays open until CloseInput(); NUL otherwise.
  bool inputPipe = false;
  // When set, what the child gets as standard output or error instead of a
  // pipe: an inheritable handle, nullptr (none at all), or a value that
  // names no open handle. Nothing is then collected from that stream.
  std::optional<void*> output, error;
  // The program's own name as the command line's first word; the program
  // quoted when not set. The program run is always the one given.
  std::optional<std::wstring> nameWord;
};

// A child started with the command line "<program quoted> <argumentsText>",
// the arguments exactly as written.
class Child {
 public:
  Child(const std::wstring& program, const std::wstring& argumentsText, const Options& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void* Process() const;  // the process handle
  // True once standard output holds text; false when the child ended or the
  // time ran out first.
  bool WaitForOutput(const std::string& text, unsigned long timeoutMs);
  void CloseInput();
  // Waits for the end (ending the child when its time runs out).
  Outcome Wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Outcome Run(const std::wstring& program, const std::wstring& argumentsText, const Options& options = {});
// The arguments quoted so that the program's splitting gives them back.
Outcome Run(const std::wstring& program, const std::vector<std::wstring>& arguments, const Options& options = {});

// One argument as it must appear on a command line for the program: quotes
// around blanks, tabs or an empty text, nothing else changed. There is no
// way to pass a double quote inside an argument.
std::wstring Quote(const std::wstring& argument);
std::wstring Join(const std::vector<std::wstring>& arguments);

// A path of the build machine as the program under Wine sees it: Wine shows
// the Unix root as drive Z:.
std::wstring WindowsPath(const std::string& path);

// A text in UTF-8, for messages and comparisons.
std::string Utf8(const std::wstring& text);

// Bytes shown with line breaks and anything outside printable ASCII escaped.
std::string Printable(const std::string& bytes);

}  // namespace WinProcess
