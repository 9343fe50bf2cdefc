/*
 * Reads another process's command line in two independent ways. FromMemory follows pointers inside
 * the target: it gets the PEB address from the basic information, copies the PEB, then the process
 * parameters, then the command line buffer they point to. FromSystem asks for the text in one
 * query and reports the NTSTATUS, so a caller can tell a refused information class apart from
 * other failures.
 */
#include "ProcessCommandLine.h"

#include <vector>

#include "Win32Api.h"

// After windows.h, whose types it uses.
#include <winternl.h>

namespace ProcessCommandLine {
namespace {

constexpr auto ProcessCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);

template <typename T>
bool Read(HANDLE process, const void* address, T& into) {
  // A partial copy counts as a failure: the byte count must equal the whole object's size.
  SIZE_T n = 0;
  return ReadProcessMemory(process, address, &into, sizeof into, &n) && n == sizeof into;
}

}  // namespace

std::optional<std::wstring> FromMemory(void* process) {
  PROCESS_BASIC_INFORMATION basic{};
  ULONG size = 0;
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &size) != 0)
    return std::nullopt;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (!Read(process, basic.PebBaseAddress, peb) || !Read(process, peb.ProcessParameters, parameters))
    return std::nullopt;
  // UNICODE_STRING lengths are in bytes, so dividing by sizeof(wchar_t) gives the character count;
  // a length of 400 bytes, for example, means 200 characters.
  std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  SIZE_T n = 0;
  if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, line.data(), parameters.CommandLine.Length, &n) ||
      n != parameters.CommandLine.Length)
    return std::nullopt;
  return line;
}

std::optional<std::wstring> FromSystem(void* process, long& status) {
  // The answer begins with a UNICODE_STRING whose text is read right after the call, while this 64
  // KiB buffer is still alive.
  std::vector<unsigned char> buffer(65536);
  ULONG size = 0;
  status = NtQueryInformationProcess(process, ProcessCommandLineInformation, buffer.data(),
                                     static_cast<ULONG>(buffer.size()), &size);
  // Any nonzero status gives nullopt; the status stays in the out parameter for the caller.
  if (status != 0) return std::nullopt;
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

}  // namespace ProcessCommandLine
