#include "http/BodyDecoding.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "http/WinHttpClient.h"
#include "platform/AsciiCase.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

constexpr size_t kInflateBlock = 16384;
// 15 for a 32 KiB window, plus 32 to take a zlib or a gzip header alike.
constexpr int kWindowBits = 47;

}  // namespace

std::u16string ReadContentEncoding(std::u16string_view headerText) {
  static constexpr std::u16string_view kName = u"CONTENT-ENCODING: ";
  const std::u16string upper = AsciiUpper(headerText);
  const size_t name = upper.find(kName);
  if (name == std::u16string::npos) {
    return {};
  }
  const size_t start = name + kName.size();
  const size_t end = upper.find(u"\r\n", start);
  if (end == std::u16string::npos) {
    return {};
  }
  return upper.substr(start, std::min(end - start, kMaxContentEncodingLength));
}

int InflateGzipBody(const char* data, size_t length, std::string& out, size_t limit) {
  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  // zlib counts input in 32-bit units; a page is far smaller.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(length, UINT32_MAX));
  int result = inflateInit2(&stream, kWindowBits);
  if (result != Z_OK) {
    return result;
  }
  out.clear();
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kInflateBlock]);
  if (!block) {
    inflateEnd(&stream);
    return Z_BUF_ERROR;
  }
  do {
    stream.next_out = block.get();
    stream.avail_out = kInflateBlock;
    result = inflate(&stream, Z_SYNC_FLUSH);
    if (out.size() + (kInflateBlock - stream.avail_out) > limit) {
      inflateEnd(&stream);
      return kInflatedPastLimit;
    }
    if (result == Z_OK && stream.avail_out == 0) {
      out.append(reinterpret_cast<const char*>(block.get()), kInflateBlock);
    }
  } while (result == Z_OK && stream.avail_out == 0);

  if (result == Z_STREAM_END) {
    out.append(reinterpret_cast<const char*>(block.get()), kInflateBlock - stream.avail_out);
    return inflateEnd(&stream);
  }
  const bool inputUsedUp = stream.avail_in == 0;
  inflateEnd(&stream);
  if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && inputUsedUp)) {
    return Z_DATA_ERROR;
  }
  // Z_OK with room left: the input ended before the stream did; the partial block is dropped.
  return result;
}

std::string DecodePageBody(const WinHttpClient& client) {
  return *DecodePageBody(client, SIZE_MAX);
}

std::optional<std::string> DecodePageBody(const WinHttpClient& client, size_t limit) {
  const std::u16string encoding = ReadContentEncoding(client.HeaderText());
  if (encoding == u"GZIP" && client.BodyBytes() != nullptr) {
    // Without a declared length (a chunked page, say) every byte received is the body.
    const uint32_t received = client.BodyByteCount();
    const int32_t declared = client.DeclaredLength();
    const size_t length =
        declared > 0 ? std::min<size_t>(static_cast<size_t>(declared), received) : received;
    std::string page;
    if (InflateGzipBody(client.BodyBytes(), length, page, limit) == kInflatedPastLimit) {
      return std::nullopt;
    }
    return page;
  }
  std::string page = WideToAnsi(client.BodyText());
  if (page.size() > limit) {
    return std::nullopt;
  }
  return page;
}

}  // namespace fenk
