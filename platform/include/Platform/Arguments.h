// The command-line arguments after the program's own name, as the platform
// splits them.
#pragma once

#include <string>
#include <vector>

namespace Platform {

std::vector<std::u16string> CommandLineArguments(int argc, char* argv[]);

// Whether a unit of an argument stands for a byte the platform could not
// read as text, rather than for a character of its own.
bool StandsForArgumentByte(char16_t unit);

}  // namespace Platform
