// A fetched page as the zero-terminated byte text the page parser reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fenk {

class WinHttpClient;

// Longest content-encoding value kept.
inline constexpr size_t kMaxContentEncodingLength = 31;

// The Content-Encoding value in upper case ("CONTENT-ENCODING: " with one blank, up to the next
// CR LF, at most 31 characters); empty when there is none.
std::u16string ReadContentEncoding(std::u16string_view headerText);

// Inflates a gzip or zlib body into `out` (replacing it) and gives zlib's result: 0 on success.
// A stream cut short or broken gives what was inflated in whole 16384-byte blocks.
int InflateGzipBody(const char* data, size_t length, std::string& out);

// The page text of a client after a true Send: a gzip body inflated, anything else as the body
// text in the locale's character set.
std::string DecodePageBody(const WinHttpClient& client);

}  // namespace fenk
