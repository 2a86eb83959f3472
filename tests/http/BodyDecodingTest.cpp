/*
 * Tests the way from a response's headers and bytes to page text: reading the encoding, inflating
 * the body, and telling a complete compressed stream from a cut one. The first tests call the
 * functions directly on written-out headers and on streams packed with zlib. The fixture's tests
 * send real requests through WinHttpClient to a local server that answers /page with a prepared
 * reply. Output sizes matter as well as content, because an unfinished stream is expected to yield
 * full blocks only.
 */
#include "http/BodyDecoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "http/WinHttpClient.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

using test::Reply;
using test::Wide;

// The output unit expected of InflateGzipBody. The tests on cut and damaged streams check that
// what they get is a multiple of it, so it has to match the inflater's own block size.
constexpr size_t kBlock = 16384;

// Text that compresses poorly, so a cut in the compressed stream falls well inside it.
std::string NoisyText(size_t size) {
  // The fixed seed gives the same text on each run, so cuts and damage fall in the same place.
  // Random letters carry about 4.7 bits each, which leaves well over half the size after packing.
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) {
    text += static_cast<char>('a' + random() % 26);
  }
  return text;
}

TEST(ReadContentEncodingTest, TakesTheValueAfterOneBlankUpToTheLineEnd) {
  // The value comes back in upper case. Exactly one blank after the colon is skipped: with none
  // the result is empty, and with two the second stays in the value. The last case has 40
  // characters and is cut to 31.
  struct Case {
    const char* headers;
    const char16_t* encoding;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", u"GZIP"},
      {"HTTP/1.1 200 OK\r\ncontent-ENCODING: GzIp\r\n\r\n", u"GZIP"},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n", u"DEFLATE"},
      {"HTTP/1.1 200 OK\r\nContent-Encoding:gzip\r\n\r\n", u""},
      {"HTTP/1.1 200 OK\r\nContent-Encoding:  gzip\r\n\r\n", u" GZIP"},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip", u""},  // no line end after the value
      {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", u""},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: abcdefghijklmnopqrstuvwxyz0123456789ABCD\r\n\r\n",
       u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ReadContentEncoding(Wide(cases[i].headers)), cases[i].encoding) << "case " << i;
  }
}

TEST(InflateGzipBodyTest, InflatesGzipAndZlibStreamsWhole) {
  const std::string text = NoisyText(100000);
  for (const std::string& packed : {test::GzipCompress(text), test::ZlibCompress(text)}) {
    // Filled beforehand to show that the output is replaced and not appended to.
    std::string out = "left over";
    EXPECT_EQ(InflateGzipBody(packed.data(), packed.size(), out), Z_OK);
    EXPECT_EQ(out, text);
  }
}

TEST(InflateGzipBodyTest, AStreamCutShortGivesWholeBlocksOnly) {
  const std::string text = NoisyText(100000);
  const std::string packed = test::GzipCompress(text);
  std::string out;
  // Input that merely runs out is no error: the result is Z_OK with the full blocks produced so
  // far, and the rest of the last block is left out.
  EXPECT_EQ(InflateGzipBody(packed.data(), packed.size() / 2, out), Z_OK);
  EXPECT_GT(out.size(), 0u);
  EXPECT_EQ(out.size() % kBlock, 0u);
  EXPECT_EQ(text.compare(0, out.size(), out), 0);
  // Half the input should give about half the text. The bound allows one block more, 50000 + 16384
  // = 66384.
  EXPECT_LT(out.size(), text.size() / 2 + kBlock);
}

TEST(InflateGzipBodyTest, OnlyTheFirstOfConcatenatedMembersIsInflated) {
  const std::string first = "<html>first member</html>";
  // The second member directly follows the first one's trailer, and its bytes must neither be
  // inflated nor turn the result into an error.
  const std::string packed = test::GzipCompress(first) + test::GzipCompress("second member");
  std::string out;
  EXPECT_EQ(InflateGzipBody(packed.data(), packed.size(), out), Z_OK);
  EXPECT_EQ(out, first);
}

TEST(InflateGzipBodyTest, BrokenInputGivesADataError) {
  const std::string text = NoisyText(60000);
  std::string corrupt = test::GzipCompress(text);
  // Damage starts in the middle, so the header and about 30000 characters of text come before it,
  // enough for at least one full block. XOR with a nonzero value changes each of the 64 bytes.
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) {
    corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  }
  std::string out = "left over";
  // What came out before the damage was found stays, in whole blocks.
  EXPECT_EQ(InflateGzipBody(corrupt.data(), corrupt.size(), out), Z_DATA_ERROR);
  EXPECT_GT(out.size(), 0u);
  EXPECT_EQ(out.size() % kBlock, 0u);

  const std::string notCompressed = "<html>plain text labelled gzip</html>";
  // `out` still holds the blocks of the call before, so the empty result shows that a failing call
  // clears it too.
  EXPECT_EQ(InflateGzipBody(notCompressed.data(), notCompressed.size(), out), Z_DATA_ERROR);
  EXPECT_EQ(out, "");
  EXPECT_EQ(InflateGzipBody("", 0, out), Z_DATA_ERROR);  // nothing at all: no progress possible
  EXPECT_EQ(out, "");
}

TEST(InflateGzipBodyTest, AStreamThatNeedsADictionaryIsADataError) {
  static const char kDictionary[] = "<html><head><title>";
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  // Has to come before the first deflate call. The zlib header then names a preset dictionary, and
  // inflate stops to ask for it before giving any output. The size leaves out the literal's
  // closing zero.
  deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(kDictionary),
                       sizeof kDictionary - 1);
  std::string text = "<html><head><title>album</title></head></html>";
  std::string packed(256, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(text.data());
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  // The 256 bytes hold the short text with room to spare, so one Z_FINISH call ends the stream.
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);

  std::string out;
  EXPECT_EQ(InflateGzipBody(packed.data(), packed.size(), out), Z_DATA_ERROR);
  EXPECT_EQ(out, "");
}

class DecodePageBodyTest : public testing::Test {
 protected:
  // The page text of one GET of `reply`.
  std::string Fetch(Reply reply) {
    m_server.Serve("*", "/page", std::move(reply));
    WinHttpClient client(Wide(m_server.Url("/page")));
    EXPECT_TRUE(client.Send(u"GET"));
    return DecodePageBody(client);
  }

  // Over 200000 characters, so the inflated page spans more than twelve blocks. The Chinese title
  // shows whether bytes outside ASCII come through unchanged.
  const std::string m_page =
      "<html><head><title>相册</title></head><body>" + NoisyText(200000) + "</body></html>";
  test::TestHttpServer m_server;
};

TEST_F(DecodePageBodyTest, GzipPagesAreInflatedWithOrWithoutADeclaredLength) {
  // Chunked and Close replies declare no length, so there the decoder has to go by the bytes
  // received.
  for (Reply::Framing framing :
       {Reply::Framing::Length, Reply::Framing::Chunked, Reply::Framing::Close}) {
    Reply reply = Reply::Html(m_page);
    reply.gzip = true;
    reply.framing = framing;
    EXPECT_EQ(Fetch(reply), m_page) << "framing " << static_cast<int>(framing);
  }
}

// A bare deflate stream, with no zlib header around it.
std::string RawDeflate(std::string_view data) {
  z_stream stream{};
  // Negative window bits make zlib write neither header nor checksum; 15 keeps the full 32 KB
  // window.
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // deflateBound is an upper limit for this stream, so a single Z_FINISH call is enough, and the
  // resize below trims what was not used.
  std::string packed(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

TEST_F(DecodePageBodyTest, DeflatePagesAreInflatedOtherEncodingsTakeTheTextPath) {
  // The name "deflate" is used for zlib-wrapped and for bare streams alike, and both must give the
  // page.
  for (const std::string& packed : {test::ZlibCompress(m_page), RawDeflate(m_page)}) {
    Reply deflate = Reply::Html(packed);
    deflate.headers.emplace_back("Content-Encoding", "deflate");
    EXPECT_EQ(Fetch(deflate), m_page);
  }

  Reply brotli = Reply::Html("<html>as sent</html>");
  brotli.headers.emplace_back("Content-Encoding", "br");
  EXPECT_EQ(Fetch(brotli), "<html>as sent</html>");

  Reply noBlank;
  // Without a blank after the colon the encoding reads as empty, so the 13 bytes are passed on as
  // plain text and not inflated.
  noBlank.raw =
      "HTTP/1.1 200 OK\r\nContent-Encoding:gzip\r\nContent-Length: 13\r\n\r\n"
      "<html></html>";
  EXPECT_EQ(Fetch(noBlank), "<html></html>");

  EXPECT_EQ(Fetch(Reply::Html(m_page)), m_page);
}

TEST_F(DecodePageBodyTest, ACompressedBodyEndsOnlyWithItsStream) {
  const std::string gzip = test::GzipCompress(m_page);
  const std::string zlib = test::ZlibCompress(m_page);
  const std::string raw = RawDeflate(m_page);
  // The same half stream is Cut without a limit and PastLimit with a limit of 1000. A gzip trailer
  // has eight bytes, so dropping four leaves all the text present and still counts as Cut; the
  // header has ten, so five bytes end inside it.
  struct Case {
    const char* encoding;
    std::string body;
    size_t limit;
    CompressedEnd end;
  } cases[] = {
      {"gzip", gzip, SIZE_MAX, CompressedEnd::Ended},
      {"gzip", gzip.substr(0, gzip.size() / 2), SIZE_MAX, CompressedEnd::Cut},
      {"gzip", gzip.substr(0, gzip.size() - 4), SIZE_MAX, CompressedEnd::Cut},  // no trailer
      {"gzip", gzip.substr(0, 5), SIZE_MAX, CompressedEnd::Cut},                // inside the header
      {"gzip", "", SIZE_MAX, CompressedEnd::Cut},
      {"gzip", gzip.substr(0, gzip.size() / 2), 1000, CompressedEnd::PastLimit},
      {"gzip", "not compressed at all", SIZE_MAX, CompressedEnd::Ended},  // broken, not cut
      {"deflate", zlib, SIZE_MAX, CompressedEnd::Ended},
      {"deflate", zlib.substr(0, zlib.size() / 2), SIZE_MAX, CompressedEnd::Cut},
      {"deflate", raw, SIZE_MAX, CompressedEnd::Ended},
      {"deflate", raw.substr(0, raw.size() / 2), SIZE_MAX, CompressedEnd::Cut},
      {"br", "anything", SIZE_MAX, CompressedEnd::NotCompressed},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Reply reply;
    // The declared length matches the shortened body, so the HTTP transfer itself is complete and
    // only the compressed stream can show the cut.
    reply.raw = std::string("HTTP/1.1 200 OK\r\nContent-Encoding: ") + c.encoding +
                "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
    m_server.Serve("*", "/page", reply);
    WinHttpClient client(Wide(m_server.Url("/page")));
    client.Send(u"POST");  // taken as it comes: the check is what is tested here
    EXPECT_EQ(CheckCompressedEnd(client, c.limit), c.end) << "case " << i;
  }
}

TEST_F(DecodePageBodyTest, ADeclaredLengthShorterThanTheBodyBoundsTheInflatedBytes) {
  const std::string packed = test::GzipCompress(m_page);
  Reply reply;
  // The first "Content-Length: " in the headers is another header's, and counts.
  reply.raw =
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nX-Original-Content-Length: 20\r\n"
      "Content-Length: " +
      std::to_string(packed.size()) + "\r\n\r\n" + packed;
  // Bounded to 20 bytes, the stream barely gets past its ten-byte header. No full block comes out,
  // and so the page is empty.
  EXPECT_EQ(Fetch(reply), "");

  reply.raw = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
              std::to_string(packed.size()) + "\r\n\r\n" + packed;
  EXPECT_EQ(Fetch(reply), m_page);
}

TEST_F(DecodePageBodyTest, TextPagesArriveInTheLocalesCharacterSet) {
  test::ScopedGbkLocale gbk;
  if (!gbk.Available()) {
    GTEST_SKIP() << "no zh_CN.GBK locale can be built here";
  }
  // The same two characters are six bytes in UTF-8 and the four bytes C2 C3 D0 D0 in GBK, so the
  // comparison shows the conversion. The page already in GBK must arrive with its bytes unchanged.
  Reply utf8 = Reply::Html("<html><title>旅行</title></html>");
  EXPECT_EQ(Fetch(utf8), "<html><title>\xC2\xC3\xD0\xD0</title></html>");
  Reply gbkPage =
      Reply::Bytes("<html><title>\xC2\xC3\xD0\xD0</title></html>", "text/html; charset=gbk");
  EXPECT_EQ(Fetch(gbkPage), "<html><title>\xC2\xC3\xD0\xD0</title></html>");
  // A gzip page keeps its own bytes, whatever its character set.
  Reply packed = utf8;
  packed.gzip = true;
  EXPECT_EQ(Fetch(packed), "<html><title>旅行</title></html>");
}

}  // namespace
}  // namespace fenk
