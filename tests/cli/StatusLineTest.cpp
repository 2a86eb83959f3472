#include "cli/StatusLine.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

TEST(StatusLineTest, DrawnOnlyOnATerminalThatCanMoveTheCursorAndNeverWhenQuiet) {
  const struct {
    bool quiet;
    bool terminal;
    const char* term;
    bool shown;
  } cases[] = {
      {false, true, "xterm-256color", true},
      {true, true, "xterm-256color", false},
      {false, false, "xterm", false},
      {false, true, "dumb", false},
      {false, true, "", false},
      {false, true, nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowsStatusLine(c.quiet, c.terminal, c.term), c.shown)
        << c.quiet << c.terminal << (c.term ? c.term : "(unset)");
  }
}

TEST(StatusLineTest, WidthCountsWideCharactersTwiceAndCutsNeverSplitOne) {
  EXPECT_EQ(DisplayWidth(u"abc"), 3);
  EXPECT_EQ(DisplayWidth(u"猫与狗"), 6);
  EXPECT_EQ(DisplayWidth(u"e\u0301"), 1);     // a combining accent takes no column
  EXPECT_EQ(DisplayWidth(u"\U0001F431"), 2);  // beyond the BMP: one character, two columns

  EXPECT_EQ(CutToWidth(u"猫与狗的相册", 12), u"猫与狗的相册");  // fits exactly
  EXPECT_EQ(CutToWidth(u"猫与狗的相册", 11), u"猫与狗的相…");
  EXPECT_EQ(CutToWidth(u"猫与狗的相册", 6), u"猫与…");  // 5 columns: the next would need 7
  EXPECT_EQ(CutToWidth(u"abcdef", 4), u"abc…");
  EXPECT_EQ(CutToWidth(u"abcdef", 0), u"");
  for (int columns = 1; columns < 14; ++columns) {
    EXPECT_LE(DisplayWidth(CutToWidth(u"猫a与b狗\U0001F431的相册", columns)), columns) << columns;
  }
}

TEST(StatusLineTest, SpeedIsShownInTheUnitThatFits) {
  EXPECT_EQ(SpeedText(0), u"0 B/s");
  EXPECT_EQ(SpeedText(512), u"512 B/s");
  EXPECT_EQ(SpeedText(1536), u"1.5 KB/s");
  EXPECT_EQ(SpeedText(12.5 * 1024 * 1024), u"12.5 MB/s");
}

TEST(StatusLineTest, TheSpeedFollowsTheLastSecondsOnly) {
  using namespace std::chrono_literals;
  TransferRate rate;
  const auto t0 = TransferRate::Clock::time_point{} + 100s;
  EXPECT_EQ(rate.BytesPerSecond(t0), 0.0);
  rate.Add(1000, t0);
  EXPECT_EQ(rate.BytesPerSecond(t0), 1000.0);  // the first photo: over a second at least
  rate.Add(1000, t0 + 1s);
  rate.Add(2000, t0 + 2s);
  EXPECT_EQ(rate.BytesPerSecond(t0 + 2s), 2000.0);  // 4000 bytes in 2 seconds
  EXPECT_EQ(rate.BytesPerSecond(t0 + 4s), 1000.0);  // the same bytes over 4 seconds
  // Long after: the old bytes are out of the window, and a stalled download shows 0.
  EXPECT_EQ(rate.BytesPerSecond(t0 + 60s), 0.0);
  rate.Reset();
  EXPECT_EQ(rate.BytesPerSecond(t0 + 2s), 0.0);
}

}  // namespace
}  // namespace fenk
