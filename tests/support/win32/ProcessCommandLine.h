// Another process's command line, read the ways other programs read it.
#pragma once

#include <optional>
#include <string>

namespace ProcessCommandLine {

// From the process environment block, through ReadProcessMemory, as
// process explorers and WMI do.
std::optional<std::wstring> FromMemory(void* process);
// Through NtQueryInformationProcess(ProcessCommandLineInformation); status
// is the call's NTSTATUS.
std::optional<std::wstring> FromSystem(void* process, long& status);

// What Wine 8 answers for that information class.
constexpr long InvalidInfoClass = static_cast<long>(0xC0000003);

}  // namespace ProcessCommandLine
