// Console output: one line per call, ended by CR LF, written out before the
// call returns. Throws std::system_error when the stream cannot be written.
#pragma once

#include <string_view>

namespace Platform {

void WriteOutputLine(std::u16string_view line);

// A failure description (UTF-8, as exceptions carry it) on standard error.
void WriteErrorLine(std::string_view description);

}  // namespace Platform
