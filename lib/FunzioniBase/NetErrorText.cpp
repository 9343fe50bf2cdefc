#include <string>

#include "FunzioniBase.h"
#include "Win32Api.h"
#include "Win32ErrorCodes.h"

namespace FunzioniBase {
namespace {

// On Windows the names are winerror.h's own: the list must give the
// system's numbers. (On Linux the shim's names come from the list.)
#define CONDIVO_CHECK_CODE(name, number, shown) static_assert((name) == (number), #name " has another number");
CONDIVO_WIN32_ERROR_CODES(CONDIVO_CHECK_CODE)
#undef CONDIVO_CHECK_CODE

std::u16string Widened(const char* ascii) {
  std::u16string text;
  for (; *ascii; ++ascii) text += static_cast<char16_t>(*ascii);
  return text;
}

}  // namespace

std::u16string NetErrorText(ResultCode code) {
  using Win32ErrorCodes::Shown;
  for (const Win32ErrorCodes::Code& known : Win32ErrorCodes::All) {
    if (static_cast<ResultCode>(known.number) != code) continue;
    if (known.shown == Shown::Empty) return u"";
    if (known.shown == Shown::Name) return Widened(known.name);
    break;
  }
  std::u16string number;
  for (char c : std::to_string(code)) number += static_cast<char16_t>(c);
  return u"Errore non specificato durante Condivo. (" + number + u")";
}

}  // namespace FunzioniBase
