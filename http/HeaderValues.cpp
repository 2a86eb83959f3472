/*
 * Picks one value out of raw header text and turns a Retry-After value into a wait. HeaderValue
 * goes through the text line by line and stops at the first match. ParseRetryAfter takes such a
 * value, tries it as plain digits first and as a fixed-width date second. Both give nullopt when
 * they find nothing they can use.
 */
#include "http/HeaderValues.h"

#include <array>
#include <charconv>

#include "platform/AsciiCase.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

std::string_view Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return {};
  }
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// The whole text has to be the number: "12x" fails because reading stops before the end, and an
// empty text fails too.
bool ReadNumber(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "Sun, 06 Nov 1994 08:49:37 GMT". Month and day names are English whatever the locale, so
// strptime is not used.
std::optional<std::time_t> ParseImfFixdate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The length and each separator are checked first, so the substr calls below stay inside the 29
  // characters. The weekday's letters are not compared with anything.
  if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  std::tm time{};
  int month = -1;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (text.substr(8, 3) == kMonths[i]) {
      month = static_cast<int>(i);
    }
  }
  if (month < 0 || !ReadNumber(text.substr(5, 2), time.tm_mday) ||
      !ReadNumber(text.substr(12, 4), time.tm_year) ||
      !ReadNumber(text.substr(17, 2), time.tm_hour) ||
      !ReadNumber(text.substr(20, 2), time.tm_min) ||
      !ReadNumber(text.substr(23, 2), time.tm_sec) || time.tm_mday < 1 || time.tm_mday > 31 ||
      time.tm_hour > 23 || time.tm_min > 59 || time.tm_sec > 60) {
    return std::nullopt;
  }
  time.tm_mon = month;
  // tm counts years from 1900 (1994 becomes 94), and timegm reads the fields as UTC where mktime
  // would apply the local zone.
  time.tm_year -= 1900;
  return ::timegm(&time);
}

}  // namespace

std::optional<std::string> HeaderValue(std::u16string_view headerText, std::string_view name) {
  const std::string headers = Utf16ToUtf8(headerText);
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find('\n', start);
    if (end == std::string::npos) {
      end = headers.size();
    }
    std::string_view line(headers.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const size_t colon = line.find(':');
    // The whole name before the colon is compared, so "X-Retry-After" does not match
    // "Retry-After"; a line without a colon is passed over.
    if (colon != std::string_view::npos && EqualIgnoringAsciiCase(line.substr(0, colon), name)) {
      return std::string(Trim(line.substr(colon + 1)));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::time_t now) {
  value = Trim(value);
  if (value.empty()) {
    return std::nullopt;
  }
  // Only a value made of digits alone counts as seconds; "-5" goes to the date parser, which
  // rejects it for its length.
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    // A number too large to read is a wait longer than anyone will honour.
    long long seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error == std::errc::result_out_of_range) {
      return std::chrono::seconds::max();
    }
    return error == std::errc() ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
  }
  const std::optional<std::time_t> date = ParseImfFixdate(value);
  if (!date) {
    return std::nullopt;
  }
  return std::chrono::seconds(*date > now ? *date - now : 0);
}

}  // namespace fenk
