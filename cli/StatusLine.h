// The one-line status fenk-cli keeps at the foot of a terminal while it downloads: the album,
// the page, the photos so far and the speed, cut to the terminal's width so that it never wraps
// (a wrapped line could not be drawn over again).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace fenk {

// Whether a status line is drawn at all: never in quiet mode, only on a terminal, and not on one
// that says it cannot move the cursor (TERM unset, empty or "dumb").
bool ShowsStatusLine(bool quiet, bool isTerminal, const char* term);

// How many columns `text` takes on a terminal: two for the wide characters of CJK text, none for
// combining marks, as wcwidth counts them in a UTF-8 locale whatever the program's own locale.
int DisplayWidth(std::u16string_view text);
// The longest start of `text` that takes at most `columns` columns, ending in "…" when cut.
std::u16string CutToWidth(std::u16string_view text, int columns);

// "512 B/s", "1.4 KB/s", "12.3 MB/s".
std::u16string SpeedText(double bytesPerSecond);

// The bytes of the last few seconds, for a speed that follows changes without jumping about.
class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;
  void Add(uint64_t bytes, Clock::time_point now);
  void Reset() { m_samples.clear(); }
  // Bytes a second over the window; 0 before anything arrived.
  double BytesPerSecond(Clock::time_point now) const;

 private:
  static constexpr std::chrono::seconds kWindow{5};
  struct Sample {
    Clock::time_point when;
    uint64_t bytes;
  };
  void Forget(Clock::time_point now);
  std::deque<Sample> m_samples;
  Clock::time_point m_start{};
};

// The columns of the terminal on `fd`, 80 when it cannot tell.
int TerminalColumns(int fd);

}  // namespace fenk
