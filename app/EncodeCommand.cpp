#include "Condivo.h"
#include "Platform/Clipboard.h"
#include "Platform/Console.h"

namespace Condivo {

void EncodeCommand(const std::u16string& clearPassword) {
  std::u16string encoded = EncodePassword(clearPassword);
  Platform::WriteOutputLine(u"Password codificata:  " + encoded);
  Platform::WriteOutputLine(u"Copiata negli appunti.");
  // Last, so the lines stay printed when the clipboard fails.
  Platform::SetClipboardText(encoded);
}

}  // namespace Condivo
