// The operating system's own text for an error number, as the program's
// failure messages carry it (strerror on Linux, FormatMessage on Windows).
#pragma once

#include <string>

namespace TestSupport {

std::string SystemErrorText(int code);

}  // namespace TestSupport
