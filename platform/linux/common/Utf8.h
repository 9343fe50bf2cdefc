// UTF-8 <-> UTF-16 at the edges of the Linux build. A byte that is not part
// of valid UTF-8 becomes U+DC80 + byte, and goes back out as that same byte,
// so arguments in a legacy encoding survive a round trip.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace Platform
