/*
 * Turns an errno value into the C library's message text for test output.
 */
#include "SystemErrorText.h"

#include <cstring>

namespace TestSupport {

std::string SystemErrorText(int code) { return std::strerror(code); }

}  // namespace TestSupport
