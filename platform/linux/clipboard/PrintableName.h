// A display name from the environment, as a failure's one line may show
// it: a control byte in it (a line break, an escape) is written as \xNN, so
// that the name cannot split the line or pass for another.
#pragma once

#include <cstdio>
#include <string>

namespace Platform {

inline std::string PrintableName(const char* name) {
  std::string shown;
  for (const char* c = name != nullptr ? name : ""; *c != '\0'; ++c) {
    auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte != 0x7F && byte != '\\') {
      shown += *c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

}  // namespace Platform
