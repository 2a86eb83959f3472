// The catalogue's Base64 codec over arbitrary text, and the stored-text decoding built on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Base64.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Measuring and decoding agree, and the decoder writes no further than it said.
  const size_t measured = fenk::Base64Decode(text.data(), text.size(), nullptr);
  Require(measured <= size * 3 / 4);
  std::vector<unsigned char> out(measured);
  Require(fenk::Base64Decode(text.data(), text.size(), out.data()) == measured);
  const std::string decoded = fenk::Base64Decode(text);
  Require(decoded.size() == measured);

  // Whatever the bytes, encoding then decoding gives them back.
  const std::string encoded = fenk::Base64Encode(text);
  Require(encoded.size() == (size + 2) / 3 * 4);
  Require(fenk::Base64Decode(encoded) == text);

  // Stored text: the input as wide units, as the catalogue file hands them over.
  std::u16string stored;
  for (const unsigned char byte : text) {
    stored += static_cast<char16_t>(byte);
  }
  if (const auto value = fenk::DecodeStoredText(stored)) {
    Require(value->find(u'\0') == std::u16string::npos);
  }
  const std::u16string units = fenk::BytesToText(text);
  Require(units.size() <= (size + 1) / 2);
  Require(fenk::DecodeStoredText(fenk::EncodeStoredText(units)).value_or(u"") == units);
  return 0;
}
