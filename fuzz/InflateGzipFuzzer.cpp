// The gzip body inflater: arbitrary bodies, and the input itself compressed (gzip and zlib
// wrappers), whole and cut short.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/BodyDecoding.h"

namespace {

constexpr size_t kBlock = 16384;

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// `bytes` compressed with the given window bits (31: gzip, 15: zlib).
std::string Compress(std::string_view bytes, int windowBits, int level) {
  z_stream stream{};
  Require(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  Require(deflate(&stream, Z_FINISH) == Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A stream that did not end gives only whole blocks, each a part of what was sent (and 0 or
// an error code alike: the caller parses whatever came).
void CheckCut(std::string_view original, std::string_view compressed, size_t keep) {
  std::string out = "stale";
  fenk::InflateGzipBody(compressed.data(), keep, out);
  Require(out.size() % kBlock == 0);
  Require(original.substr(0, out.size()) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string out = "stale";
  if (fenk::InflateGzipBody(bytes.data(), bytes.size(), out) != Z_OK) {
    Require(out.size() % kBlock == 0);
  }

  // Whatever the bytes, their gzip and zlib forms inflate back to them; the input repeated past
  // three output blocks, so whole blocks and a cut inside a later one are met too.
  std::string repeated(bytes);
  while (!bytes.empty() && repeated.size() < 3 * kBlock + 1) {
    repeated += bytes;
  }
  const int level = size == 0 ? 6 : data[0] % 10;
  for (const std::string_view original : {bytes, std::string_view(repeated)}) {
    for (const int windowBits : {31, 15}) {
      const std::string compressed = Compress(original, windowBits, level);
      std::string whole;
      Require(fenk::InflateGzipBody(compressed.data(), compressed.size(), whole) == Z_OK);
      Require(whole == original);
      // Cut inside the stream (the gzip trailer is 8 bytes, the zlib one 4).
      const size_t trailer = windowBits == 31 ? 8 : 4;
      if (compressed.size() > trailer + 1) {
        CheckCut(original, compressed, (compressed.size() - trailer) * (size % 7 + 1) / 8);
      }
    }
  }
  return 0;
}
