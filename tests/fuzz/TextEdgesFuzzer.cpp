// Properties of the text edges that must hold for any input: argument bytes
// survive the UTF-16 round trip, decoding never fails or overruns, and
// share-root reduction ends with a prefix of its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PasswordText.h"
#include "FunzioniBase.h"
#include "Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  std::u16string text = Platform::Utf8ToUtf16(bytes);
  if (Platform::Utf16ToUtf8(text) != bytes) std::abort();

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);

  std::u16string decoded = Condivo::DecodePassword(text);
  if (decoded.size() > 255) std::abort();
  for (char16_t c : decoded)
    if (c > 255) std::abort();

  for (const std::u16string& path : {text, units, u"\\\\" + units}) {
    std::u16string root = FunzioniBase::ShareRoot(path);
    if (path.compare(0, root.size(), root) != 0) std::abort();
    if (FunzioniBase::CountChar(root, u'\\') > 3) std::abort();
  }
  return 0;
}
