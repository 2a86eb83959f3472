// The Base64 codec of the catalogue file, and the wide text it carries (UTF-16LE bytes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// Standard Base64 with "=" padding and no line breaks. Writes the text to `out` when it is not
// null; returns its length either way, so callers can measure first.
size_t Base64Encode(const unsigned char* data, size_t size, char* out);

// Skips every character outside the 64-letter alphabet ("=", blanks, line breaks, bytes from
// 0x80 up) and does not stop at "="; emits a byte whenever 8 bits are there and drops the bits
// left at the end. Writes the bytes to `out` when it is not null; returns their number.
size_t Base64Decode(const char* text, size_t length, unsigned char* out);

std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);

// The UTF-16LE code units of `text`, without a terminator.
std::string TextToBytes(std::u16string_view text);

// UTF-16LE code units up to the first zero unit or the end; an odd last byte forms a last unit
// whose high byte is zero.
std::u16string BytesToText(std::string_view bytes);

// A stored value in Base64 form: `text` as UTF-16LE bytes, in Base64.
std::u16string EncodeStoredText(std::u16string_view text);

// The text a stored Base64 value holds (taken to 8-bit text as the file has it first); empty
// optional when it decodes to no bytes at all.
std::optional<std::u16string> DecodeStoredText(std::u16string_view stored);

}  // namespace fenk
