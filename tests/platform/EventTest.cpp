/*
 * Checks the two reset modes of Event, first on one thread and then with waiters on others. A
 * manual event stays set until ResetEvent, while an automatic one is used up by a successful wait.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fenk {
namespace {

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
  Event event(Event::Reset::Manual, false);
  EXPECT_FALSE(event.TryWait());
  event.Set();
  EXPECT_TRUE(event.TryWait());
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(kInfinite));
  event.ResetEvent();
  EXPECT_FALSE(event.Wait(10));
}

TEST(EventTest, AutoResetReleasesOneWaitAndResets) {
  Event event(Event::Reset::Auto, true);
  EXPECT_TRUE(event.TryWait());
  EXPECT_FALSE(event.TryWait());
  event.Set();
  event.Set();  // signals do not add up
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, WaitWithoutLimitWakesWhenAnotherThreadSets) {
  Event event(Event::Reset::Auto);
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(kInfinite); });
  // Set may run before the waiter starts waiting; the signal is then kept for it, so neither order
  // hangs.
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

// One Set must release both threads, whichever order they arrive in; otherwise a join would never
// return.
TEST(EventTest, ManualResetWakesEveryWaiter) {
  Event event(Event::Reset::Manual);
  std::atomic<int> woke{0};
  std::thread a([&] { woke += event.Wait(kInfinite) ? 1 : 0; });
  std::thread b([&] { woke += event.Wait(kInfinite) ? 1 : 0; });
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woke, 2);
}

}  // namespace
}  // namespace fenk
