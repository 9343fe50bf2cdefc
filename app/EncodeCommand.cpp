#include <cstdio>
#include <exception>
#include <string>

#include "Condivo.h"
#include "PasswordText.h"
#include "Platform/Arguments.h"
#include "Platform/Clipboard.h"
#include "Platform/Console.h"
#include "Platform/RandomSeed.h"

namespace Condivo {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// An argument byte the platform could not read as text stands for that
// very byte and loses nothing.
std::string ReducedCharacters(const std::u16string& password) {
  std::string names;
  for (std::size_t i = 0; i < password.size(); ++i) {
    char32_t code = password[i];
    if (code <= 0xFF || Platform::StandsForArgumentByte(password[i])) continue;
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

void EncodeCommand(const std::u16string& clearPassword) {
  // Seeded here, just before the draws: once per run.
  RandomSource random(Platform::RandomSeed());
  std::u16string encoded = EncodePassword(clearPassword, random);
  Platform::WriteOutputLine(u"Password codificata:  " + encoded);
  Platform::WriteOutputLine(u"Copiata negli appunti.");
  // After the lines, so they stay printed when the clipboard fails.
  Platform::SetClipboardText(encoded);
  // Such a password can never log on as typed; say so, but encode as ever.
  // Best effort and last: a caller that gave us no usable standard error
  // must still get the new text on the clipboard and status 0.
  if (std::string reduced = ReducedCharacters(clearPassword); !reduced.empty()) {
    try {
      Platform::WriteErrorLine("Warning: the encoded password keeps only the low 8 bits of each character; changed: " +
                               reduced);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace Condivo
