// Wiping a secret held in a string: the program's UTF-16 passwords and the
// layer's UTF-8 one.
#pragma once

#include <string.h>

#include <string>

namespace Platform {

// Overwrites every unit the string holds, its spare capacity too, in a way
// the compiler cannot leave out as a dead store; the string is empty
// afterwards.
template <typename Char>
void WipeString(std::basic_string<Char>& text) {
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size() * sizeof(Char));
  text.clear();
}

}  // namespace Platform
