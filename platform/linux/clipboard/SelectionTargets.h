// What the clipboard offers besides the text itself: the mime types and X
// targets of the text, and the marker clipboard managers read to keep a
// copy out of their history.
#pragma once

#include <string_view>

namespace Platform {

// Text targets; the encoded password is ASCII, so STRING's Latin-1 and
// UTF-8 are the same bytes.
constexpr std::string_view Utf8TextTarget = "UTF8_STRING";
constexpr std::string_view PlainTextMime = "text/plain;charset=utf-8";
constexpr std::string_view PlainTextShortMime = "text/plain";
constexpr std::string_view Latin1TextTarget = "STRING";
constexpr std::string_view AnyTextTarget = "TEXT";

// KDE's convention, honoured by Klipper and set by password managers.
constexpr std::string_view PasswordHintTarget = "x-kde-passwordManagerHint";
constexpr std::string_view PasswordHintValue = "secret";

}  // namespace Platform
