// A display name from the environment, as a failure's one line may show
// it: a control byte in it (a line break, an escape) is written as \xNN, so
// that the name cannot split the line or pass for another.
#pragma once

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
    // By hand, not snprintf: condivo-clipboard makes no size-checked call,
    // as the hardened package's lintian override says.
    const char* hex = "0123456789ABCDEF";
    shown += "\\x";
    shown += hex[byte >> 4];
    shown += hex[byte & 0xF];
  }
  return shown;
}

}  // namespace Platform
