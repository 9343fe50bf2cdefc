// Argument bytes read as UTF-8 and written back give the very same bytes,
// valid UTF-8 or not: what the cipher sees and what is echoed.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = Platform::Utf8ToUtf16(bytes);
  FuzzInput::Require(Platform::Utf16ToUtf8(text) == bytes, "UTF-8 to UTF-16 and back");
  FuzzInput::Require(text.size() <= bytes.size(), "never more units than bytes");
  return 0;
}
