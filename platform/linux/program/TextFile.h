// The text handed to a child on its standard input, in a memory file: all
// of it is there before the child starts, so no pipe can hold the run up,
// and the file's offset, which the child's reads move, tells how much it
// took.
#pragma once

#include <string>

#include "UniqueFd.h"

namespace Platform {

// A memory file holding text, its offset at the start. Throws
// std::system_error naming the step that failed.
UniqueFd TextFile(const std::string& text);

// How far the reads through file (or a copy of its descriptor) have come.
long long BytesTaken(int file);

}  // namespace Platform
