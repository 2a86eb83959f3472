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
// A bare deflate stream, which some servers send as "deflate" instead of a zlib one.
constexpr int kRawDeflateBits = -15;

bool IsCompressedEncoding(std::u16string_view encoding) {
  return encoding == u"GZIP" || encoding == u"DEFLATE";
}

// The body bytes a page's decoding reads: without a declared length (a chunked page, say)
// every byte received is the body.
size_t BodyLength(const WinHttpClient& client) {
  const uint32_t received = client.BodyByteCount();
  const int32_t declared = client.DeclaredLength();
  return declared > 0 ? std::min<size_t>(static_cast<size_t>(declared), received) : received;
}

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

namespace {

// Inflates `data` into `out` as InflateGzipBody does, with the window bits asked for; `cut`
// tells whether the input ran out before the stream ended.
int Inflate(const char* data, size_t length, std::string* out, size_t limit, int windowBits,
            bool& cut) {
  cut = false;
  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  // zlib counts input in 32-bit units; a page is far smaller.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(length, UINT32_MAX));
  int result = inflateInit2(&stream, windowBits);
  if (result != Z_OK) {
    return result;
  }
  if (out != nullptr) {
    out->clear();
  }
  size_t inflated = 0;
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kInflateBlock]);
  if (!block) {
    inflateEnd(&stream);
    return Z_BUF_ERROR;
  }
  do {
    stream.next_out = block.get();
    stream.avail_out = kInflateBlock;
    result = inflate(&stream, Z_SYNC_FLUSH);
    if (inflated + (kInflateBlock - stream.avail_out) > limit) {
      inflateEnd(&stream);
      return kInflatedPastLimit;
    }
    if (result == Z_OK && stream.avail_out == 0) {
      inflated += kInflateBlock;
      if (out != nullptr) {
        out->append(reinterpret_cast<const char*>(block.get()), kInflateBlock);
      }
    }
  } while (result == Z_OK && stream.avail_out == 0);

  if (result == Z_STREAM_END) {
    if (out != nullptr) {
      out->append(reinterpret_cast<const char*>(block.get()), kInflateBlock - stream.avail_out);
    }
    return inflateEnd(&stream);
  }
  const bool inputUsedUp = stream.avail_in == 0;
  inflateEnd(&stream);
  // Either way the input ended before the stream did: no more could be inflated from it.
  cut = inputUsedUp && (result == Z_OK || result == Z_BUF_ERROR);
  if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && inputUsedUp)) {
    return Z_DATA_ERROR;
  }
  // Z_OK with room left: the input ended before the stream did; the partial block is dropped.
  return result;
}

// Inflates a body of the given encoding: "DEFLATE" is a zlib stream, or a bare deflate one
// when it has no zlib header.
int InflateEncoded(std::u16string_view encoding, const char* data, size_t length, std::string* out,
                   size_t limit, bool& cut) {
  int result = Inflate(data, length, out, limit, kWindowBits, cut);
  if (encoding == u"DEFLATE" && result == Z_DATA_ERROR && !cut &&
      (out == nullptr || out->empty())) {
    result = Inflate(data, length, out, limit, kRawDeflateBits, cut);
  }
  return result;
}

}  // namespace

int InflateGzipBody(const char* data, size_t length, std::string& out, size_t limit) {
  bool cut = false;
  return Inflate(data, length, &out, limit, kWindowBits, cut);
}

CompressedEnd CheckCompressedEnd(const WinHttpClient& client, size_t limit) {
  const std::u16string encoding = ReadContentEncoding(client.HeaderText());
  if (!IsCompressedEncoding(encoding) || client.BodyBytes() == nullptr) {
    return CompressedEnd::NotCompressed;
  }
  // Every byte that came counts here, whatever length the headers claim: the question is
  // whether the transfer brought the whole stream.
  bool cut = false;
  const int result =
      InflateEncoded(encoding, client.BodyBytes(), client.BodyByteCount(), nullptr, limit, cut);
  if (result == kInflatedPastLimit) {
    return CompressedEnd::PastLimit;
  }
  return cut ? CompressedEnd::Cut : CompressedEnd::Ended;
}

std::string DecodePageBody(const WinHttpClient& client) {
  return *DecodePageBody(client, SIZE_MAX);
}

std::optional<std::string> DecodePageBody(const WinHttpClient& client, size_t limit) {
  const std::u16string encoding = ReadContentEncoding(client.HeaderText());
  if (IsCompressedEncoding(encoding) && client.BodyBytes() != nullptr) {
    std::string page;
    bool cut = false;
    if (InflateEncoded(encoding, client.BodyBytes(), BodyLength(client), &page, limit, cut) ==
        kInflatedPastLimit) {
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
