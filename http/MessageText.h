// The text rules of one HTTP exchange, kept apart from the transfer so they can be checked on
// their own: the address split and its limits, the header block, the response header patterns,
// the body text and the truncated-page rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

// Longest host name and longest path with query that a request address may have.
inline constexpr size_t kMaxHostLength = 259;
inline constexpr size_t kMaxPathLength = 1299;
// Longest proxy text, explicit or from the user's configuration.
inline constexpr size_t kMaxProxyLength = 259;

struct RequestAddress {
  bool secure = false;          // https
  std::u16string host;          // without brackets, user information or port
  uint16_t port = 0;            // the scheme's port when the address names none
  std::u16string pathAndQuery;  // "/" when the address has no path; never the fragment
};

// Splits an http or https address. Nothing for another scheme, an empty host, a bad port, a
// host longer than kMaxHostLength or a path with query longer than kMaxPathLength.
std::optional<RequestAddress> SplitRequestAddress(std::u16string_view url);

// "get", "Head"... in upper case; nothing for a verb other than GET, POST and HEAD.
std::optional<std::string> NormalizeVerb(std::u16string_view verb);

// The lines of a CR LF separated header block as UTF-8 "Name: value" texts; empty lines and
// lines without a colon are left out.
std::vector<std::string> HeaderBlockLines(std::u16string_view block);

// The first charset name in the raw response headers (charset=..., case ignored).
std::optional<std::u16string> FindResponseCharset(std::u16string_view headerText);

// The first "Content-Length: <digits>" value (case ignored, exactly one blank after the colon);
// a value beyond the 32-bit range is held at its maximum.
std::optional<int32_t> FindDeclaredLength(std::u16string_view headerText);

// The body bytes as text up to their first NUL: UTF-8 when the charset begins with "utf-8",
// otherwise the locale's character set, which is also the second try when the first gives no
// characters. False when neither gives any (the text is left as it was).
bool ConvertBodyText(std::string_view body, std::u16string_view charset, std::u16string& text);

// A page with "<html>" but no "</html>" (case ignored) arrived cut short.
bool IsTruncatedHtml(std::u16string_view bodyText);

}  // namespace fenk
