/*
 * Tests two parsers of header text, one for the wait in a Retry-After value and one for finding a
 * header by name. Both give nullopt when there is no usable answer, which keeps that apart from a
 * wait of zero or an empty value.
 */
#include "http/HeaderValues.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

using std::chrono::seconds;

TEST(HeaderValuesTest, RetryAfterAsSecondsOrAsADate) {
  // The current time is passed in, so the date cases do not depend on the clock: 22:14:00 is 40
  // seconds after 22:13:20. A past date gives zero, and a number too large is held at the maximum.
  const std::time_t now = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
  const struct {
    const char* value;
    std::optional<seconds> wait;
  } cases[] = {
      {"120", seconds(120)},
      {"  7 ", seconds(7)},
      {"0", seconds(0)},
      {"Tue, 14 Nov 2023 22:14:00 GMT", seconds(40)},
      {"Tue, 14 Nov 2023 22:00:00 GMT", seconds(0)},  // gone by
      {"99999999999999999999999", seconds::max()},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"Tue, 14 Nov 2023 22:14:00 UTC", std::nullopt},
      {"Tue, 14 Foo 2023 22:14:00 GMT", std::nullopt},
      {"Tuesday, 14-Nov-23 22:14:00 GMT", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseRetryAfter(c.value, now), c.wait) << c.value;
  }
}

TEST(HeaderValuesTest, TheFirstLineWithTheWholeNameGivesTheValue) {
  // Two lines carry the name, and the first wins, with its blanks trimmed: 30, not 99. The status
  // line has no colon, so it never matches as a header.
  const std::u16string headers =
      u"HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n"
      u"retry-after:   30  \r\nX-Retry-After-Not: 1\r\nRetry-After: 99\r\n"
      u"Location:http://h/a:b\nEmpty:\r\n\r\n";
  const struct {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"Retry-After", "30"},
      {"RETRY-AFTER", "30"},
      {"content-type", "text/html"},
      {"Location", "http://h/a:b"},  // a line ended by LF alone; colons in the value stay
      {"Empty", ""},
      {"Retry", std::nullopt},  // the start of a name is not the name
      {"After-Not", std::nullopt},
      {"HTTP/1.1 503 Service Unavailable", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeaderValue(headers, c.name), c.value) << c.name;
  }
  EXPECT_EQ(HeaderValue(u"", "Retry-After"), std::nullopt);
}

}  // namespace
}  // namespace fenk
