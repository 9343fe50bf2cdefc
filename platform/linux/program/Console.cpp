#include "Platform/Console.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "Utf8.h"
#include "WriteAll.h"

namespace Platform {
namespace {

// Unbuffered on purpose: every line must be out before the next step runs
// (the clipboard helper, a network call that may block).
void WriteLine(int fd, const std::string& bytes, const char* what) {
  if (int error = WriteAll(fd, bytes + "\r\n")) throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

void WriteOutputLine(std::u16string_view line) {
  WriteLine(STDOUT_FILENO, Utf16ToUtf8(line), "Cannot write to standard output");
}

void WriteErrorLine(std::string_view description) {
  WriteLine(STDERR_FILENO, std::string(description), "Cannot write to standard error");
}

}  // namespace Platform
