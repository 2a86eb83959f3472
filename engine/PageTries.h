// Whether an album page is asked for again: a page the server was too busy to give (429, 5xx),
// or that never came whole (cut off, the connection reset, a compressed page cut short), gets
// the tries a photo gets, after the same growing pauses. Any other failure would fail again.
#pragma once

#include <chrono>
#include <optional>

#include "engine/DoubanParser.h"
#include "engine/Politeness.h"

namespace fenk {

// The pause before the next request of a page whose `triesDone`-th request ended in `fetch`;
// nullopt when the page is not asked for again. A server that asks for a longer wait than
// `times.longestRetryAfter` is waited for that long, no longer: the page is the album's way on.
std::optional<std::chrono::milliseconds> PageRetryPause(const CqDoubanParser::PageFetch& fetch,
                                                        int triesDone,
                                                        const PolitenessTimes& times);

}  // namespace fenk
