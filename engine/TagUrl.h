// One work item of the download worker: a zero-terminated album address in a fixed array.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/AsciiCase.h"

namespace fenk {

struct tagURL {
  static constexpr size_t kCapacity = 1024;  // UTF-16 units, terminator included

  std::array<char16_t, kCapacity> text{};

  // A zeroed item holding `address` up to its first NUL, cut to 1023 units.
  static tagURL FromText(std::u16string_view address) {
    tagURL item;
    address = address.substr(0, address.find(u'\0'));
    const size_t length = std::min(address.size(), kCapacity - 1);
    std::copy_n(address.data(), length, item.text.data());
    return item;
  }

  std::u16string_view View() const {
    return std::u16string_view(text.data(), std::u16string_view(text.data()).size());
  }
  bool IsEmpty() const { return text[0] == u'\0'; }
};

// Whole-text equality with letters A-Z and a-z compared without regard to case.
inline bool ItemsEqual(const tagURL& a, const tagURL& b) {
  return EqualIgnoringAsciiCase(a.View(), b.View());
}

}  // namespace fenk
