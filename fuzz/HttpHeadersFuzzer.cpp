// The response header patterns and the text rules of one exchange over arbitrary text: the
// content encoding, the charset, the declared length, header block lines, the truncated-page
// rule, the request address split (next-page links reach it) and the body text conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/BodyDecoding.h"
#include "http/MessageText.h"
#include "platform/TextConvert.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = fenk::Utf8ToUtf16(bytes);

  Require(fenk::ReadContentEncoding(text).size() <= fenk::kMaxContentEncodingLength);
  const std::optional<std::u16string> charset = fenk::FindResponseCharset(text);
  Require(!charset || !charset->empty());
  const std::optional<int32_t> length = fenk::FindDeclaredLength(text);
  Require(!length || *length >= 0);
  for (const std::string& line : fenk::HeaderBlockLines(text)) {
    Require(line.find(':') != std::string::npos && line.find('\n') == std::string::npos);
  }
  fenk::IsTruncatedHtml(text);

  if (const auto address = fenk::SplitRequestAddress(text)) {
    Require(!address->host.empty() && address->host.size() <= fenk::kMaxHostLength);
    Require(!address->pathAndQuery.empty() && address->pathAndQuery.front() == u'/');
    Require(address->port != 0);
  }

  std::u16string body = u"unchanged";
  if (fenk::ConvertBodyText(bytes, charset.value_or(u""), body)) {
    Require(body.find(u'\0') == std::u16string::npos);
  } else {
    Require(body == u"unchanged");
  }
  return 0;
}
