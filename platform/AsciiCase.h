// Text compared and changed without regard to the case of the ASCII letters, for protocol
// words, header names, addresses and file extensions. Only A-Z and a-z fold onto each other;
// every other byte or unit, those from 0x80 up included, compares exactly, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fenk {

// Whole texts.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix);

// The first place at or after `from` where `word` begins, as string_view::find gives it
// (npos when there is none).
size_t FindIgnoringAsciiCase(std::string_view text, std::string_view word, size_t from = 0);
size_t FindIgnoringAsciiCase(std::u16string_view text, std::u16string_view word, size_t from = 0);

// Copies with the ASCII letters in one case.
std::u16string AsciiLower(std::u16string_view text);
std::u16string AsciiUpper(std::u16string_view text);

}  // namespace fenk
