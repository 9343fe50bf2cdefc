#include <cstdio>
#include <string>

#include "Condivo.h"
#include "PasswordText.h"
#include "Platform/Clipboard.h"
#include "Platform/Console.h"
#include "Platform/RandomSeed.h"

namespace Condivo {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The characters of which the cipher keeps only the low byte, as U+XXXX.
// An argument byte the platform could not read as text (U+DC80 + byte)
// stands for that very byte and loses nothing.
std::string ReducedCharacters(const std::u16string& password) {
  std::string names;
  for (std::size_t i = 0; i < password.size(); ++i) {
    char32_t code = password[i];
    if (code <= 0xFF || (code >= 0xDC80 && code <= 0xDCFF)) continue;
    if (IsHighSurrogate(password[i]) && i + 1 < password.size() && IsLowSurrogate(password[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (password[i + 1] - 0xDC00);
      ++i;
    }
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace

void EncodeCommand(const std::u16string& clearPassword) {
  // Seeded here, just before the draws: once per run.
  RandomSource random(Platform::RandomSeed());
  std::u16string encoded = EncodePassword(clearPassword, random);
  Platform::WriteOutputLine(u"Password codificata:  " + encoded);
  Platform::WriteOutputLine(u"Copiata negli appunti.");
  // Such a password can never log on as typed; say so, but encode as ever.
  if (std::string reduced = ReducedCharacters(clearPassword); !reduced.empty())
    Platform::WriteErrorLine("Warning: the encoded password keeps only the low 8 bits of each character; changed: " +
                             reduced);
  // Last, so the lines stay printed when the clipboard fails.
  Platform::SetClipboardText(encoded);
}

}  // namespace Condivo
