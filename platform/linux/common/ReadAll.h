// Reading a file descriptor to its end: condivo-clipboard's text, and the
// mount tables the connection layer reads from /proc.
#pragma once

#include <string>

namespace Platform {

// Appends everything left to read on fd to text; 0 at its end, the errno
// of a failed read otherwise.
int ReadAll(int fd, std::string& text);

}  // namespace Platform
