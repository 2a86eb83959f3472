#include "engine/TransferThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fenk {
namespace {

using namespace std::chrono_literals;

// Jobs that say when they start and wait until they are let go.
class HeldJobs {
 public:
  TransferThreads::Job Job(std::string name) {
    return [this, name = std::move(name)](std::unique_ptr<WinHttpClient>&) {
      std::unique_lock lock(m_mutex);
      m_started.push_back(name);
      ++m_running;
      m_peak = std::max(m_peak, m_running);
      m_cv.notify_all();
      m_cv.wait(lock, [this] { return m_released; });
      --m_running;
    };
  }
  // The names started so far, once there are `count` of them (or after a second), sorted:
  // jobs taken together start in whatever order their threads run.
  std::vector<std::string> StartedWhen(size_t count) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, 1s, [&] { return m_started.size() >= count; });
    std::vector<std::string> started = m_started;
    std::sort(started.begin(), started.end());
    return started;
  }
  std::vector<std::string> StartedNow() {
    std::this_thread::sleep_for(30ms);  // time enough for a wrong start to show
    std::lock_guard lock(m_mutex);
    return m_started;
  }
  void ReleaseAll() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_cv.notify_all();
  }
  int Peak() {
    std::lock_guard lock(m_mutex);
    return m_peak;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_started;
  int m_running = 0;
  int m_peak = 0;
  bool m_released = false;
};

using Names = std::vector<std::string>;

// Limited jobs wait for a permit while others go on a free thread at once; more permits let
// the queue go in order, and a job queued first goes ahead of those queued before it.
TEST(TransferThreadsTest, LimitedJobsWaitForPermitsInOrderAndOthersDoNot) {
  HeldJobs jobs;
  TransferThreads threads(4);
  threads.Run(jobs.Job("photo 1"), /*limited=*/true);
  EXPECT_EQ(jobs.StartedNow(), Names{});  // no permit yet
  threads.Run(jobs.Job("page"));
  EXPECT_EQ(jobs.StartedWhen(1), Names{"page"});
  threads.Run(jobs.Job("photo 2"), true);
  threads.Run(jobs.Job("retry"), true, /*first=*/true);
  threads.SetPermits(2);
  EXPECT_EQ(jobs.StartedWhen(3), (Names{"page", "photo 1", "retry"}));
  EXPECT_EQ(jobs.StartedNow().size(), 3u);  // photo 2 waits: two permits, both taken
  jobs.ReleaseAll();
  EXPECT_EQ(jobs.StartedWhen(4), (Names{"page", "photo 1", "photo 2", "retry"}));
}

// While a hold is on nothing limited starts, even with permits to spare; the owner's release
// lets the queue go again, never more at once than the permits.
TEST(TransferThreadsTest, AHoldKeepsQueuedJobsBackUntilReleased) {
  HeldJobs jobs;
  TransferThreads threads(5);
  threads.SetPermits(3);
  threads.Hold();
  for (int i = 1; i <= 4; ++i) {
    threads.Run(jobs.Job("photo " + std::to_string(i)), true);
  }
  EXPECT_EQ(jobs.StartedNow(), Names{});
  threads.Release(1);
  EXPECT_EQ(jobs.StartedWhen(3), (Names{"photo 1", "photo 2", "photo 3"}));
  EXPECT_EQ(jobs.StartedNow().size(), 3u);
  jobs.ReleaseAll();
  EXPECT_EQ(jobs.StartedWhen(4).size(), 4u);  // photo 4 once a permit came back
  EXPECT_EQ(jobs.Peak(), 3);
}

// Threads that end run what is still queued, permits or not, so an owner never waits forever.
TEST(TransferThreadsTest, EndingRunsWhatIsQueuedWithoutPermits) {
  std::atomic<int> ran{0};
  {
    TransferThreads threads(2);
    threads.SetPermits(0);
    threads.Hold();
    for (int i = 0; i < 5; ++i) {
      threads.Run([&ran](std::unique_ptr<WinHttpClient>&) { ++ran; }, true);
    }
  }
  EXPECT_EQ(ran.load(), 5);
}

}  // namespace
}  // namespace fenk
