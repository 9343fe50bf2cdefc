// The command-line arguments after the program's own name, as the platform
// splits them.
#pragma once

#include <string>
#include <vector>

namespace Platform {

std::vector<std::u16string> CommandLineArguments(int argc, char* argv[]);

// Overwrites argument k (from 1) in the process's own command line, so that
// other processes no longer see it there; nothing when there is no such one.
void ForgetArgument(std::size_t k);

}  // namespace Platform
