/*
 * Checks how HTTP statuses are sorted into busy, refused and ordinary answers, how long the pause
 * before another try lasts, and how reserved places keep notifications in order. The
 * classification and pause tests pass plain values, so nothing is sent and nothing waits. The
 * sequence tests collect what the callback posts and compare it after single steps, which pins
 * down when a line goes out as well as its order.
 */
#include "engine/Politeness.h"

#include <gtest/gtest.h>

#include "engine/NotificationSequence.h"
#include "engine/Notifications.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(PolitenessTest, AnswersThatAskForPatience) {
  for (long status : {429L, 500L, 502L, 503L, 504L, 599L}) {
    EXPECT_EQ(ClassifyAnswer(status), AnswerKind::Busy) << status;
  }
  for (long status : {403L, 418L}) {
    EXPECT_EQ(ClassifyAnswer(status), AnswerKind::Refused) << status;
  }
  // 600 lies just past the busy 599, and 0 is no HTTP status at all; both must fall through to
  // ordinary.
  for (long status : {0L, 200L, 206L, 301L, 401L, 404L, 410L, 600L}) {
    EXPECT_EQ(ClassifyAnswer(status), AnswerKind::Ordinary) << status;
  }
}

TEST(PolitenessTest, PausesGrowAndYieldToALongerRetryAfterUpToALimit) {
  const PolitenessTimes times;  // 1 s first, 120 s at most
  // The pause doubles with the try number: 1000 ms, 2000 ms, 4000 ms.
  EXPECT_EQ(RetryPause(times, 1, std::nullopt), milliseconds(1000));
  EXPECT_EQ(RetryPause(times, 2, std::nullopt), milliseconds(2000));
  EXPECT_EQ(RetryPause(times, 3, std::nullopt), milliseconds(4000));
  EXPECT_EQ(RetryPause(times, 4, std::nullopt), std::nullopt);  // tried again three times
  // The longer of the two pauses wins, so a Retry-After of 0 s cannot shorten the 1 s pause.
  EXPECT_EQ(RetryPause(times, 1, seconds(0)), milliseconds(1000));
  EXPECT_EQ(RetryPause(times, 1, seconds(30)), milliseconds(30000));
  EXPECT_EQ(RetryPause(times, 2, seconds(120)), milliseconds(120000));
  // The limit itself is still accepted, but one second more gives no pause at all instead of being
  // cut to 120 s.
  EXPECT_EQ(RetryPause(times, 1, seconds(121)), std::nullopt);
  // This count would overflow as milliseconds, so the limit must be checked before any conversion.
  EXPECT_EQ(RetryPause(times, 1, seconds::max()), std::nullopt);
}

TEST(NotificationSequenceTest, APlaceFilledLateHoldsBackEveryLaterOne) {
  std::vector<std::string> posted;
  // The callback keeps a reference to the vector, which therefore has to be declared before the
  // sequence. A payload of another type is recorded as "-" and fails the comparison.
  NotificationSequence sequence([&posted](Notification n) {
    const std::u16string* text = n.Payload<std::u16string>();
    posted.push_back(Utf16ToUtf8(text != nullptr ? *text : u"-"));
  });
  auto line = [](const char16_t* text) {
    return Notification{WMU_DOWNLOAD_LOG, 0, std::u16string(text)};
  };
  sequence.Append(line(u"title"));
  const uint64_t first = sequence.Hold();
  const uint64_t second = sequence.Hold();
  sequence.Append(line(u"next"));
  EXPECT_EQ(posted, std::vector<std::string>{"title"});
  std::vector<Notification> two;
  two.push_back(line(u"2"));
  two.push_back(line(u"2 failed"));
  sequence.Fill(second, std::move(two));
  EXPECT_EQ(posted, std::vector<std::string>{"title"});
  EXPECT_FALSE(sequence.Drained());
  std::vector<Notification> one;
  one.push_back(line(u"1"));
  sequence.Fill(first, std::move(one));
  EXPECT_EQ(posted, (std::vector<std::string>{"title", "1", "2", "2 failed", "next"}));
  EXPECT_TRUE(sequence.Drained());
  sequence.Fill(first, {});  // a place already gone out is left alone
  const uint64_t empty = sequence.Hold();
  // Filling with no lines still closes the place, so it cannot block later ones.
  sequence.Fill(empty, {});
  EXPECT_TRUE(sequence.Drained());
  EXPECT_EQ(posted.size(), 5u);
}

TEST(NotificationSequenceTest, LinesAddedToAnOpenPlaceGoOutOnceTheEarlierOnesHave) {
  std::vector<std::string> posted;
  NotificationSequence sequence([&posted](Notification n) {
    const std::u16string* text = n.Payload<std::u16string>();
    posted.push_back(Utf16ToUtf8(text != nullptr ? *text : u"-"));
  });
  auto line = [](const char16_t* text) {
    return Notification{WMU_DOWNLOAD_LOG, 0, std::u16string(text)};
  };
  const uint64_t first = sequence.Hold();
  const uint64_t second = sequence.Hold();
  sequence.Add(second, line(u"2 paused"));
  EXPECT_TRUE(posted.empty());  // behind the first photo
  sequence.Add(first, line(u"1 paused"));
  EXPECT_EQ(posted, std::vector<std::string>{"1 paused"});
  std::vector<Notification> one;
  one.push_back(line(u"1"));
  sequence.Fill(first, std::move(one));
  // Closing the first place brings the second to the front, and its stored line goes out although
  // that place is still open.
  EXPECT_EQ(posted, (std::vector<std::string>{"1 paused", "1", "2 paused"}));
  EXPECT_FALSE(sequence.Drained());  // the second place is still open
  std::vector<Notification> two;
  two.push_back(line(u"2"));
  sequence.Fill(second, std::move(two));
  sequence.Add(second, line(u"late"));  // a closed place takes nothing more
  EXPECT_EQ(posted, (std::vector<std::string>{"1 paused", "1", "2 paused", "2"}));
  EXPECT_TRUE(sequence.Drained());
}

}  // namespace
}  // namespace fenk
