/*
 * Folds, compares, searches and recases text one unit at a time, with each template serving both
 * char and char16_t. The public overloads only choose the unit type. Comparing and searching lower
 * both sides as they go and copy nothing; only the recasing functions build a new string.
 */
#include "platform/AsciiCase.h"

#include <algorithm>

namespace fenk {
namespace {

// Works on the full unit: a char16_t is never cut to a byte, so U+0141 stays apart from 'A'.
template <typename Unit>
Unit LowerUnit(Unit c) {
  // Units outside A-Z come back unchanged; 'Q' (0x51) becomes 0x51 - 0x41 + 0x61 = 0x71, 'q'.
  return c >= Unit('A') && c <= Unit('Z') ? static_cast<Unit>(c - Unit('A') + Unit('a')) : c;
}

template <typename Unit>
Unit UpperUnit(Unit c) {
  return c >= Unit('a') && c <= Unit('z') ? static_cast<Unit>(c - Unit('a') + Unit('A')) : c;
}

template <typename Unit>
bool SameUnit(Unit a, Unit b) {
  return LowerUnit(a) == LowerUnit(b);
}

template <typename Unit>
bool Equal(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b) {
  // The sizes must be compared first: std::equal reads as many units of b as a has, and would run
  // past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameUnit<Unit>);
}

template <typename Unit>
size_t Find(std::basic_string_view<Unit> text, std::basic_string_view<Unit> word, size_t from) {
  // Testing `from` first keeps the unsigned subtraction from wrapping. With 5 units of text and
  // `from` 3, a word of 3 is refused, as only 2 units remain.
  if (from > text.size() || word.size() > text.size() - from) {
    return std::basic_string_view<Unit>::npos;
  }
  const auto found =
      std::search(text.begin() + from, text.end(), word.begin(), word.end(), SameUnit<Unit>);
  // An empty word matches at `from` itself, even at the end of the text, where the iterator alone
  // would look like a miss: "abc" searched from 3 gives 3, not npos.
  return found == text.end() && !word.empty() ? std::basic_string_view<Unit>::npos
                                              : static_cast<size_t>(found - text.begin());
}

template <typename Unit, Unit (*Change)(Unit)>
std::basic_string<Unit> Changed(std::basic_string_view<Unit> text) {
  std::basic_string<Unit> changed(text);
  std::transform(changed.begin(), changed.end(), changed.begin(), Change);
  return changed;
}

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) { return Equal(a, b); }
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) { return Equal(a, b); }

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix fails on size.
  return Equal(text.substr(0, prefix.size()), prefix);
}
bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  return Equal(text.substr(0, prefix.size()), prefix);
}

size_t FindIgnoringAsciiCase(std::string_view text, std::string_view word, size_t from) {
  return Find(text, word, from);
}
size_t FindIgnoringAsciiCase(std::u16string_view text, std::u16string_view word, size_t from) {
  return Find(text, word, from);
}

std::u16string AsciiLower(std::u16string_view text) {
  return Changed<char16_t, LowerUnit<char16_t>>(text);
}
std::u16string AsciiUpper(std::u16string_view text) {
  return Changed<char16_t, UpperUnit<char16_t>>(text);
}

}  // namespace fenk
