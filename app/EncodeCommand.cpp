#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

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

namespace {

// The warning about characters the encoding reduces, written as the command
// ends, whichever way: after the clipboard is set, so a standard error that
// blocks cannot keep it from the clipboard, and before a failure's line,
// since the printed text is then all the user has to copy. Best effort: a
// caller that gave us no usable standard error must still get the new text
// on the clipboard and status 0.
class ReducedCharactersWarning {
 public:
  explicit ReducedCharactersWarning(std::string reduced) : reduced_(std::move(reduced)) {}
  ~ReducedCharactersWarning() {
    if (reduced_.empty()) return;
    try {
      Platform::WriteErrorLine("Warning: the encoded password keeps only the low 8 bits of each character; changed: " +
                               reduced_);
    } catch (...) {  // nothing may leave a destructor, least of all during a failure
    }
  }
  ReducedCharactersWarning(const ReducedCharactersWarning&) = delete;
  ReducedCharactersWarning& operator=(const ReducedCharactersWarning&) = delete;

 private:
  std::string reduced_;
};

}  // namespace

void EncodeCommand(const std::u16string& clearPassword) {
  // Seeded here, just before the draws: once per run.
  RandomSource random(Platform::RandomSeed());
  std::u16string encoded = EncodePassword(clearPassword, random);
  Platform::WriteOutputLine(u"Password codificata:  " + encoded);
  Platform::WriteOutputLine(u"Copiata negli appunti.");
  // Such a password can never log on as typed; say so, but encode as ever.
  ReducedCharactersWarning warning(ReducedCharacters(clearPassword));
  // After the lines, so they stay printed when the clipboard fails. Each
  // platform says why; the words that it is the clipboard are said here.
  try {
    Platform::SetClipboardText(encoded);
  } catch (const std::runtime_error& failure) {
    throw std::runtime_error(std::string("Clipboard unavailable: ") + failure.what());
  }
}

}  // namespace Condivo
