// Writing a whole byte string to a file descriptor: the console, the
// clipboard's text file and the serving child's report, and the
// connection layer's last line when GLib ends the process.
#pragma once

#include <string_view>

namespace Platform {

// 0 when every byte is written, the errno otherwise. A reader that went
// away gives EPIPE instead of ending the process with SIGPIPE.
int WriteAll(int fd, std::string_view bytes);

}  // namespace Platform
