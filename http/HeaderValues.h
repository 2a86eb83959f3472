// Values read out of the raw header text of a response, one header line at a time.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// The value of the first header line `name` (case ignored, blanks around the value dropped) in a
// raw header text; nullopt without one.
std::optional<std::string> HeaderValue(std::u16string_view headerText, std::string_view name);

// Retry-After as delay-seconds or as an HTTP date (IMF-fixdate) measured from `now`; nullopt
// when the value is neither. A date already past gives 0.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::time_t now);

}  // namespace fenk
