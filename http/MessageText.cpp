/*
 * Turns addresses, header text and body bytes into the forms one HTTP exchange needs, with no
 * state kept between calls. The address split, the verb and the header lines serve the request;
 * the charset, declared length, body conversion and page check serve the response. ConvertBodyText
 * takes a charset name such as FindResponseCharset returns, and IsTruncatedHtml works on converted
 * text, so the response functions are used in that order. Input that cannot be used gives an empty
 * optional, a skipped line or false.
 */
#include "http/MessageText.h"

#include <limits>

#include "platform/AsciiCase.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

std::optional<uint16_t> ParsePort(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 5) {
    return std::nullopt;
  }
  // Five digits at most keep the sum at 99999 or less, so it cannot wrap before the range check.
  // Leading zeros pass: "00080" is port 80.
  uint32_t port = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    port = port * 10 + (c - u'0');
  }
  if (port == 0 || port > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(port);
}

bool IsCharsetNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'-';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value after the first occurrence of `name` (case ignored) that is followed by at least one
// character of the value's class: the run of such characters. A plain scan rather than a
// regular expression, whose matcher recurses once per character and so overflows the stack on
// a long value.
template <typename Accepts>
std::optional<std::u16string_view> FirstValueAfter(std::u16string_view text,
                                                   std::u16string_view name, Accepts accepts) {
  size_t from = 0;
  while (from < text.size()) {
    const size_t found = FindIgnoringAsciiCase(text, name, from);
    if (found == std::u16string_view::npos) {
      break;
    }
    const size_t start = found + name.size();
    size_t end = start;
    while (end < text.size() && accepts(text[end])) {
      ++end;
    }
    if (end > start) {
      return text.substr(start, end - start);
    }
    // This occurrence had no value, so the search goes on one character later: "charset=;
    // charset=utf-8" gives "utf-8".
    from = found + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RequestAddress> SplitRequestAddress(std::u16string_view url) {
  const size_t schemeEnd = url.find(u"://");
  if (schemeEnd == std::u16string_view::npos) {
    return std::nullopt;
  }
  RequestAddress address;
  const std::u16string_view scheme = url.substr(0, schemeEnd);
  if (EqualIgnoringAsciiCase(scheme, u"https")) {
    address.secure = true;
  } else if (!EqualIgnoringAsciiCase(scheme, u"http")) {
    return std::nullopt;
  }
  std::u16string_view rest = url.substr(schemeEnd + 3);
  // The fragment goes first, so a "/", "?" or "@" inside it cannot shift the cuts below. For
  // example, "user@host:81?q=1#top" ends as host "host", port 81 and "/?q=1".
  rest = rest.substr(0, rest.find(u'#'));
  const size_t authorityEnd = rest.find_first_of(u"/?");
  std::u16string_view authority = rest.substr(0, authorityEnd);
  const std::u16string_view path =
      authorityEnd == std::u16string_view::npos ? std::u16string_view() : rest.substr(authorityEnd);
  // The last "@" ends the user information, so a password that itself holds an "@" is dropped
  // whole.
  if (const size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::u16string_view host = authority;
  std::u16string_view port;
  // Brackets hold an IPv6 address, whose own colons must not be taken for the one before the port.
  if (!authority.empty() && authority.front() == u'[') {
    const size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) {
      return std::nullopt;
    }
    host = authority.substr(1, close - 1);
    const std::u16string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != u':') {
        return std::nullopt;
      }
      port = after.substr(1);
    }
  } else if (const size_t colon = authority.rfind(u':'); colon != std::u16string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  address.port = address.secure ? 443 : 80;
  // A colon with nothing after it keeps the scheme's port.
  if (!port.empty()) {
    const std::optional<uint16_t> number = ParsePort(port);
    if (!number) {
      return std::nullopt;
    }
    address.port = *number;
  }
  if (host.empty() || host.size() > kMaxHostLength || path.size() > kMaxPathLength) {
    return std::nullopt;
  }
  address.host = host;
  address.pathAndQuery =
      (path.empty() || path.front() == u'?') ? u"/" + std::u16string(path) : std::u16string(path);
  return address;
}

std::optional<std::string> NormalizeVerb(std::u16string_view verb) {
  for (std::u16string_view known : {u"GET", u"POST", u"HEAD"}) {
    if (EqualIgnoringAsciiCase(verb, known)) {
      return Utf16ToUtf8(known);
    }
  }
  return std::nullopt;
}

std::vector<std::string> HeaderBlockLines(std::u16string_view block) {
  std::vector<std::string> lines;
  while (!block.empty()) {
    const size_t end = block.find(u'\n');
    std::u16string_view line = block.substr(0, end);
    block = end == std::u16string_view::npos ? std::u16string_view() : block.substr(end + 1);
    // Trailing blanks go too, so "Accept: " becomes "Accept:", which tells libcurl to leave that
    // header out.
    while (!line.empty() && (line.back() == u'\r' || line.back() == u' ')) {
      line.remove_suffix(1);
    }
    const size_t colon = line.find(u':');
    if (colon == 0 || colon == std::u16string_view::npos) {
      continue;
    }
    lines.push_back(Utf16ToUtf8(line));
  }
  return lines;
}

std::optional<std::u16string> FindResponseCharset(std::u16string_view headerText) {
  // A quotation mark is not a name character, so a charset written in quotes is not found here.
  const auto name = FirstValueAfter(headerText, u"charset=", IsCharsetNameChar);
  if (!name) {
    return std::nullopt;
  }
  return std::u16string(*name);
}

std::optional<int32_t> FindDeclaredLength(std::u16string_view headerText) {
  const auto digits = FirstValueAfter(headerText, u"Content-Length: ", IsDigit);
  if (!digits) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (const char16_t c : *digits) {
    value = value * 10 + (c - u'0');
    // Checking after each digit keeps the sum below about 21 billion, far inside 64 bits, however
    // long the run of digits is.
    if (value > std::numeric_limits<int32_t>::max()) {
      return std::numeric_limits<int32_t>::max();
    }
  }
  return static_cast<int32_t>(value);
}

bool ConvertBodyText(std::string_view body, std::u16string_view charset, std::u16string& text) {
  body = body.substr(0, body.find('\0'));
  if (body.empty()) {
    text.clear();
    return true;
  }
  std::u16string converted;
  if (StartsWithIgnoringAsciiCase(charset, u"utf-8")) {
    converted = Utf8ToUtf16(body);
  }
  // Still empty either because the charset is another one or because UTF-8 gave no characters;
  // both cases use the locale's character set.
  if (converted.empty()) {
    converted = AnsiToWide(body);
  }
  if (converted.empty()) {
    return false;
  }
  text = std::move(converted);
  return true;
}

// An opening tag with attributes does not match, so a page with only such a tag is not reported as
// cut short.
bool IsTruncatedHtml(std::u16string_view bodyText) {
  return FindIgnoringAsciiCase(bodyText, u"<html>") != std::u16string_view::npos &&
         FindIgnoringAsciiCase(bodyText, u"</html>") == std::u16string_view::npos;
}

}  // namespace fenk
