// Runs a Windows program as a child process and collects what it wrote.
#pragma once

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
};

// program is a Windows path; standard input is NUL. The arguments are
// quoted so that CommandLineToArgvW gives them back unchanged.
Outcome Run(const std::wstring& program, const std::vector<std::wstring>& arguments,
            const Options& options = {});

// One argument as it must appear on a command line.
std::wstring Quote(const std::wstring& argument);

// A path of the build machine as the program under Wine sees it: Wine shows
// the Unix root as drive Z:.
std::wstring WindowsPath(const std::string& path);

// The bytes of lines ended by CR LF.
std::string CrLfLines(const std::vector<std::string>& lines);

}  // namespace WinProcess
