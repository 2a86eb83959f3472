// Conversions between UTF-16 (wide text), UTF-8 and the locale's 8-bit character set.
#pragma once

#include <string>
#include <string_view>

namespace fenk {

// The locale's character set (after setlocale); "UTF-8" where the locale is C/POSIX.
std::string LocaleCodeset();
bool LocaleIsUtf8();

// Invalid sequences and lone surrogates become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Wide text to the locale's character set, up to the first NUL. Characters the character set
// cannot hold become "?".
std::string WideToAnsi(std::u16string_view text);

// Text in the locale's character set to wide text, up to the first NUL. Bytes that do not form
// a character become U+FFFD.
std::u16string AnsiToWide(std::string_view text);

// The same with a named character set in place of the locale's.
std::string WideToCodeset(std::u16string_view text, const std::string& codeset);
std::u16string CodesetToWide(std::string_view text, const std::string& codeset);

// A C0 control (U+0000 to U+001F), DEL (U+007F) or a C1 control (U+0080 to U+009F): characters
// a terminal acts on instead of showing, and that no name needs.
constexpr bool IsControlCharacter(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

}  // namespace fenk
