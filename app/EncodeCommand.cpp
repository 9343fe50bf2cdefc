#include "Condivo.h"
#include "PasswordText.h"
#include "Platform/Clipboard.h"
#include "Platform/Console.h"
#include "Platform/RandomSeed.h"

namespace Condivo {

void EncodeCommand(const std::u16string& clearPassword) {
  // Seeded here, just before the draws: once per run.
  RandomSource random(Platform::RandomSeed());
  std::u16string encoded = EncodePassword(clearPassword, random);
  Platform::WriteOutputLine(u"Password codificata:  " + encoded);
  Platform::WriteOutputLine(u"Copiata negli appunti.");
  // Last, so the lines stay printed when the clipboard fails.
  Platform::SetClipboardText(encoded);
}

}  // namespace Condivo
