/*
 * Turns wide text into the Base64 form the catalogue stores, and back. EncodeStoredText takes text
 * to bytes, low byte first, and those to Base64; DecodeStoredText runs the two steps in reverse.
 * The pointer functions do the coding, and the string overloads call them twice, once with a null
 * output to learn the size and once to fill the string. Nothing is kept between calls.
 */
#include "catalogue/Base64.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/TextConvert.h"

namespace fenk {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for every byte outside the alphabet.
constexpr std::array<signed char, 256> MakeDecodeTable() {
  std::array<signed char, 256> table{};
  // The table starts as zeros, and 0 is the valid value of "A", so the fill has to come before the
  // letters.
  table.fill(-1);
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  }
  return table;
}
constexpr std::array<signed char, 256> kDecode = MakeDecodeTable();

}  // namespace

size_t Base64Encode(const unsigned char* data, size_t size, char* out) {
  // Each started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  const size_t length = (size + 2) / 3 * 4;
  if (out == nullptr) {
    return length;
  }
  for (size_t i = 0; i < size; i += 3) {
    const size_t left = std::min<size_t>(3, size - i);
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (left > 1) {
      group |= static_cast<uint32_t>(data[i + 1]) << 8;
    }
    if (left > 2) {
      group |= data[i + 2];
    }
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = left > 2 ? kAlphabet[group & 63] : '=';
  }
  return length;
}

size_t Base64Decode(const char* text, size_t length, unsigned char* out) {
  size_t count = 0;
  uint32_t bits = 0;
  int held = 0;
  for (size_t i = 0; i < length; ++i) {
    const int value = kDecode[static_cast<unsigned char>(text[i])];
    if (value < 0) {
      continue;
    }
    // Bits already emitted stay above the lowest `held` ones, and the mask with 0xFF leaves them
    // out. In "QUI=" the second letter makes 12 bits and emits 0x41, the third makes 10 and emits
    // 0x42, "=" is skipped and 2 bits are dropped.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      if (out != nullptr) {
        out[count] = static_cast<unsigned char>((bits >> held) & 0xFF);
      }
      ++count;
    }
  }
  return count;
}

std::string Base64Encode(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string text(Base64Encode(data, bytes.size(), nullptr), '\0');
  Base64Encode(data, bytes.size(), text.data());
  return text;
}

std::string Base64Decode(std::string_view text) {
  std::string bytes(Base64Decode(text.data(), text.size(), nullptr), '\0');
  Base64Decode(text.data(), text.size(), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

std::string TextToBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::u16string BytesToText(std::string_view bytes) {
  std::u16string text;
  text.reserve((bytes.size() + 1) / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    const auto unit = static_cast<char16_t>(low | (high << 8));
    if (unit == 0) {
      break;
    }
    text += unit;
  }
  return text;
}

std::u16string EncodeStoredText(std::u16string_view text) {
  const std::string encoded = Base64Encode(TextToBytes(text));
  return std::u16string(encoded.begin(), encoded.end());
}

std::optional<std::u16string> DecodeStoredText(std::u16string_view stored) {
  // A zero unit or one from 0x80 up sends the whole value through WideToAnsi; plain ASCII is
  // copied unit by unit.
  const bool ascii =
      std::all_of(stored.begin(), stored.end(), [](char16_t c) { return c != 0 && c < 0x80; });
  const std::string narrow = ascii ? std::string(stored.begin(), stored.end()) : WideToAnsi(stored);
  const std::string bytes = Base64Decode(narrow);
  // Bytes that begin with a zero unit, as "AAA=" gives, are another case: they yield a text that
  // is present but empty.
  if (bytes.empty()) {
    return std::nullopt;
  }
  return BytesToText(bytes);
}

}  // namespace fenk
