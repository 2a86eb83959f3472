// What a queue of albums came to, told once when its last album has ended.
#pragma once

#include <cstdint>

namespace fenk {

struct QueueCounts {
  int albums = 0;      // every album queued, those a stop left untouched included
  int complete = 0;    // ended with every page walked and every photo in its folder
  int incomplete = 0;  // the others
  int64_t newPhotos = 0;

  friend bool operator==(const QueueCounts&, const QueueCounts&) = default;
};

}  // namespace fenk
