// A fetched page as the zero-terminated byte text the page parser reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk {

class WinHttpClient;

// Longest content-encoding value kept.
inline constexpr size_t kMaxContentEncodingLength = 31;

// The Content-Encoding value in upper case ("CONTENT-ENCODING: " with one blank, up to the next
// CR LF, at most 31 characters); empty when there is none.
std::u16string ReadContentEncoding(std::u16string_view headerText);

// What InflateGzipBody gives when the inflated bytes would pass the limit asked for.
inline constexpr int kInflatedPastLimit = 64;

// Inflates a gzip or zlib body into `out` (replacing it) and gives zlib's result: 0 on success.
// A stream cut short or broken gives what was inflated in whole 16384-byte blocks. Inflating
// stops when `out` would grow past `limit` bytes: a small body may inflate to gigabytes.
int InflateGzipBody(const char* data, size_t length, std::string& out, size_t limit = SIZE_MAX);

// Whether a compressed body ("gzip" or "deflate") came whole: its stream reaches its end.
enum class CompressedEnd {
  NotCompressed,  // no such encoding, or no body in memory
  Ended,          // the stream ends (or is broken: no other transfer would mend it)
  Cut,            // the bytes ran out before the stream ended
  PastLimit,      // it inflates to more than the limit asked for; not read further
};
CompressedEnd CheckCompressedEnd(const WinHttpClient& client, size_t limit);

// The page text of a client after a true Send: a gzip or deflate body inflated, anything else as
// the body text in the locale's character set.
std::string DecodePageBody(const WinHttpClient& client);
// The same, or nothing when the text would be longer than `limit` bytes.
std::optional<std::string> DecodePageBody(const WinHttpClient& client, size_t limit);

}  // namespace fenk
