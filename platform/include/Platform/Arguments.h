// The command-line arguments after the program's own name, as the platform
// splits them.
#pragma once

#include <string>
#include <vector>

namespace Platform {

std::vector<std::u16string> CommandLineArguments(int argc, char* argv[]);

}  // namespace Platform
