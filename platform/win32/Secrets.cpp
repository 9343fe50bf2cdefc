/*
 * Zeroes a UTF-16 string's whole buffer, up to its capacity, then empties it.
 */
#include "Platform/Secrets.h"

#include "Win32Api.h"

namespace Platform {

void KeepMemoryPrivate() {}

void Wipe(std::u16string& text) {
  text.resize(text.capacity());
  SecureZeroMemory(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

}  // namespace Platform
