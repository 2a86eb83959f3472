/*
 * Drives the CWorkThread template through a worker whose Process blocks on an event, so that a
 * test decides when an item ends. The usual path is to close the gate, start the worker, add an
 * item, wait until it has entered Process, act on the queue while the thread is held there, then
 * open the gate and compare the processed list. The worker's thread writes the counters and lists
 * that the test reads, so both go through one mutex, and a condition variable reports changes. The
 * last test covers the tagURL item itself.
 */
#include "engine/WorkThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/TagUrl.h"

namespace fenk {
namespace {

using namespace std::chrono_literals;

// A worker whose Process the test holds at a gate, and which an abort releases.
class GatedWorker : public CWorkThread<tagURL> {
 public:
  // The thread runs this class's Process and uses its mutex, gate and lists, so it must end here,
  // while these members still exist. The base destructor runs only after they are gone.
  ~GatedWorker() override { EndWorkerThread(); }

  void Add(std::u16string_view address) {
    // The item lives only until this call returns, while Process may see its address much later.
    const tagURL item = tagURL::FromText(address);
    CWorkThread<tagURL>::Add(&item);
  }
  bool Exclude(std::u16string_view address) {
    const tagURL item = tagURL::FromText(address);
    return CWorkThread<tagURL>::Exclude(&item);
  }
  bool Readmit(std::u16string_view address) {
    const tagURL item = tagURL::FromText(address);
    return CWorkThread<tagURL>::Readmit(&item);
  }
  void Remove(std::u16string_view address) {
    const tagURL item = tagURL::FromText(address);
    CWorkThread<tagURL>::Remove(&item);
  }
  bool IsCurrent(std::u16string_view address) {
    const tagURL item = tagURL::FromText(address);
    return CWorkThread<tagURL>::IsCurrent(&item);
  }
  bool WaitIfCurrent(std::u16string_view address, uint32_t timeoutMs) {
    const tagURL item = tagURL::FromText(address);
    return CWorkThread<tagURL>::WaitIfCurrent(&item, timeoutMs);
  }

  std::vector<std::u16string> Processed() {
    std::lock_guard lock(m_mutex);
    return m_processed;
  }
  std::set<std::thread::id> Threads() {
    std::lock_guard lock(m_mutex);
    return m_threads;
  }
  // Waits until `n` items have entered Process.
  bool WaitForEntered(size_t n) {
    std::unique_lock lock(m_mutex);
    // The ten-second bound turns a worker that never gets there into a false return, and so into a
    // failed test instead of a hang.
    return m_cv.wait_for(lock, 10s, [&] { return m_entered >= n; });
  }
  // Counts items that have left the gate, not those merely entered. The list is never cleared, so
  // `n` counts over restarts as well.
  bool WaitForProcessed(size_t n) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, 10s, [&] { return m_processed.size() >= n; });
  }

  // Starts open, which the tests that never reset it rely on. Being manual, it stays open once
  // set, so a single Set lets a whole queue through.
  Event gate{Event::Reset::Manual, true};
  std::atomic<int> abortCalls{0};

 protected:
  void Process(const tagURL& item) override {
    {
      std::lock_guard lock(m_mutex);
      // Entry is recorded before the gate, and the lock is dropped before waiting, so a test can
      // see the item as entered and read the lists while Process is held.
      ++m_entered;
      m_threads.insert(std::this_thread::get_id());
    }
    m_cv.notify_all();
    // The wait is cut into short turns because an abort only sets a flag and does not signal the
    // gate. An aborted item leaves the loop and is still recorded as processed.
    while (!gate.Wait(5)) {
      if (m_bAborted) {
        break;
      }
    }
    {
      std::lock_guard lock(m_mutex);
      m_processed.emplace_back(item.View());
    }
    m_cv.notify_all();
  }
  void AbortInFlight() override {
    ++abortCalls;
    // Nothing resets this flag, so after one abort the worker no longer stops at a closed gate.
    m_bAborted = true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  size_t m_entered = 0;
  std::vector<std::u16string> m_processed;
  std::set<std::thread::id> m_threads;
  std::atomic<bool> m_bAborted{false};
};

using Strings = std::vector<std::u16string>;

TEST(WorkThreadTest, ProcessesItemsInTheOrderAddedOnOneThread) {
  GatedWorker worker;
  // With "a" held in Process, "b" and "c" have to queue up, so the order checked below is the
  // queue's.
  worker.gate.ResetEvent();
  ASSERT_EQ(worker.Start(), 0);
  EXPECT_EQ(worker.Start(), 0);  // a second Start changes nothing
  worker.Add(u"a");
  ASSERT_TRUE(worker.WaitForEntered(1));
  worker.Add(u"b");
  worker.Add(u"c");
  worker.gate.Set();
  ASSERT_TRUE(worker.WaitForProcessed(3));
  EXPECT_EQ(worker.Processed(), (Strings{u"a", u"b", u"c"}));
  EXPECT_EQ(worker.Threads().size(), 1u);
  EXPECT_EQ(worker.Stop(kInfinite), 0);
}

TEST(WorkThreadTest, StopOfAWorkerThatIsNotRunningReturnsOne) {
  GatedWorker worker;
  EXPECT_EQ(worker.Stop(kInfinite), 1);
  ASSERT_EQ(worker.Start(), 0);
  EXPECT_EQ(worker.Stop(kInfinite), 0);
  EXPECT_EQ(worker.Stop(kInfinite), 1);
}

TEST(WorkThreadTest, AddBeforeStartIsDropped) {
  GatedWorker worker;
  worker.Add(u"early");
  ASSERT_EQ(worker.Start(), 0);
  worker.Add(u"late");
  // If "early" had been queued it would come first in the list, so the exact comparison after Stop
  // shows that it was dropped and not just late.
  ASSERT_TRUE(worker.WaitForProcessed(1));
  worker.Stop(kInfinite);
  EXPECT_EQ(worker.Processed(), Strings{u"late"});
}

TEST(WorkThreadTest, StopDuringProcessingDiscardsPendingItemsAndRestartsClean) {
  GatedWorker worker;
  worker.gate.ResetEvent();
  ASSERT_EQ(worker.Start(), 0);
  worker.Exclude(u"x");
  worker.Add(u"album");
  ASSERT_TRUE(worker.WaitForEntered(1));
  worker.Add(u"pending-1");
  worker.Add(u"pending-2");

  // Stop blocks until the thread ends, so it runs on a second thread. The gate opens only once
  // IsStopped shows that the stop has begun; opened earlier, it could let "pending-1" through.
  auto stopped = std::async(std::launch::async, [&] { return worker.Stop(kInfinite); });
  while (worker.IsStopped() == 0) {
    std::this_thread::sleep_for(1ms);
  }
  worker.gate.Set();  // the album in progress ends
  EXPECT_EQ(stopped.get(), 0);
  EXPECT_EQ(worker.Processed(), Strings{u"album"});
  EXPECT_NE(worker.IsStopped(), 0);

  // A later start begins with an empty queue and an empty exclusion list.
  ASSERT_EQ(worker.Start(), 0);
  worker.Add(u"x");
  // Two, because "album" from the first run is still in the list.
  ASSERT_TRUE(worker.WaitForProcessed(2));
  worker.Stop(kInfinite);
  EXPECT_EQ(worker.Processed(), (Strings{u"album", u"x"}));
}

TEST(WorkThreadTest, IsStoppedFollowsTheLifecycle) {
  GatedWorker worker;
  EXPECT_NE(worker.IsStopped(), 0);
  ASSERT_EQ(worker.Start(), 0);
  EXPECT_EQ(worker.IsStopped(), 0);
  worker.gate.ResetEvent();
  worker.Add(u"a");
  ASSERT_TRUE(worker.WaitForEntered(1));
  EXPECT_EQ(worker.IsStopped(), 0);
  auto stopped = std::async(std::launch::async, [&] { return worker.Stop(kInfinite); });
  while (worker.IsStopped() == 0) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(worker.IsStopped(), 0);  // stopping, the item still in Process
  worker.gate.Set();
  stopped.get();
  EXPECT_NE(worker.IsStopped(), 0);
}

TEST(WorkThreadTest, ExclusionsRemoveAndRefuseWithoutRegardToCase) {
  GatedWorker worker;
  worker.gate.ResetEvent();
  ASSERT_EQ(worker.Start(), 0);
  // Keeps the thread busy, so that everything added next stays pending. The queue then goes from
  // A/b, keep, a/B to keep alone after Exclude, to nothing after Remove, and to "after", a/b at
  // the end.
  worker.Add(u"first");
  ASSERT_TRUE(worker.WaitForEntered(1));
  worker.Add(u"http://A/b");
  worker.Add(u"keep");
  worker.Add(u"http://a/B");
  EXPECT_TRUE(worker.Exclude(u"HTTP://a/b"));  // removes both pending copies
  worker.Add(u"http://a/b");                   // refused
  worker.Remove(u"KEEP");
  worker.Add(u"after");
  EXPECT_TRUE(worker.Readmit(u"http://A/B"));
  worker.Add(u"http://a/b");
  worker.gate.Set();
  ASSERT_TRUE(worker.WaitForProcessed(3));
  worker.Stop(kInfinite);
  EXPECT_EQ(worker.Processed(), (Strings{u"first", u"after", u"http://a/b"}));
}

TEST(WorkThreadTest, CurrentItemAndWaitIfCurrent) {
  GatedWorker worker;
  worker.gate.ResetEvent();
  ASSERT_EQ(worker.Start(), 0);
  EXPECT_TRUE(worker.WaitIfCurrent(u"a", kInfinite));  // nothing is current
  worker.Add(u"a");
  ASSERT_TRUE(worker.WaitForEntered(1));
  EXPECT_TRUE(worker.IsCurrent(u"A"));
  EXPECT_FALSE(worker.IsCurrent(u"b"));
  // An infinite time-out is usable here only because the call returns at once when another item is
  // current; otherwise the closed gate would hang the test.
  EXPECT_TRUE(worker.WaitIfCurrent(u"b", kInfinite));
  EXPECT_FALSE(worker.WaitIfCurrent(u"a", 20));  // waited, the item still in Process
  worker.gate.Set();
  ASSERT_TRUE(worker.WaitForProcessed(1));
  worker.Stop(kInfinite);
  EXPECT_FALSE(worker.IsCurrent(u"a"));
}

TEST(WorkThreadTest, StopPastItsTimeOutAbortsTheWorkAndStillWaitsForTheThread) {
  GatedWorker worker;
  worker.gate.ResetEvent();  // Process only ends when aborted
  ASSERT_EQ(worker.Start(), 0);
  worker.Add(u"slow");
  ASSERT_TRUE(worker.WaitForEntered(1));
  // The gate stays closed past the 20, so the abort is what ends Process. Stop still returns 0, as
  // for a normal end.
  EXPECT_EQ(worker.Stop(20), 0);
  EXPECT_EQ(worker.abortCalls, 1);
  EXPECT_EQ(worker.Processed(), Strings{u"slow"});  // the thread ended before Stop returned
}

TEST(WorkThreadTest, DestroyingARunningWorkerEndsItsThreadFirst) {
  auto worker = std::make_unique<GatedWorker>();
  worker->gate.ResetEvent();
  ASSERT_EQ(worker->Start(), 0);
  worker->Add(u"slow");
  ASSERT_TRUE(worker->WaitForEntered(1));
  worker.reset();  // waits the holder's 2000 ms, then aborts; never frees under the thread
}

TEST(WorkThreadTest, StartDuringAnotherThreadsStopWaitsForIt) {
  GatedWorker worker;
  worker.gate.ResetEvent();
  ASSERT_EQ(worker.Start(), 0);
  worker.Add(u"old");
  ASSERT_TRUE(worker.WaitForEntered(1));
  auto stopped = std::async(std::launch::async, [&] { return worker.Stop(kInfinite); });
  while (worker.IsStopped() == 0) {
    std::this_thread::sleep_for(1ms);
  }
  // Start and Add run in this order on one thread, so "new" can be added only after Start has
  // returned.
  auto restarted = std::async(std::launch::async, [&] {
    const int32_t result = worker.Start();
    worker.Add(u"new");
    return result;
  });
  // Still blocked after 50 ms, since the old thread is held in Process and the stop cannot finish.
  EXPECT_EQ(restarted.wait_for(50ms), std::future_status::timeout);
  worker.gate.Set();
  EXPECT_EQ(stopped.get(), 0);
  EXPECT_EQ(restarted.get(), 0);
  ASSERT_TRUE(worker.WaitForProcessed(2));  // "new" was not lost with the old queue
  worker.Stop(kInfinite);
  EXPECT_EQ(worker.Processed(), (Strings{u"old", u"new"}));
}

TEST(WorkThreadTest, ManyStartStopCycles) {
  GatedWorker worker;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(worker.Start(), 0);
    worker.Add(u"x");
    if (i % 2 == 0) {
      // Each even round has waited for at least one more item: at i = 4, rounds 0, 2 and 4 make 3.
      // Odd rounds stop at once, and their item may or may not be processed.
      worker.WaitForProcessed(static_cast<size_t>(i / 2 + 1));
    }
    ASSERT_EQ(worker.Stop(kInfinite), 0);
  }
}

TEST(TagUrlTest, AddressesAreCutTo1023Units) {
  // Of the 2000 units 1023 are kept, which leaves index 1023 for the closing zero.
  const tagURL item = tagURL::FromText(std::u16string(2000, u'a'));
  EXPECT_EQ(item.View().size(), 1023u);
  EXPECT_EQ(item.text[1023], u'\0');
  EXPECT_TRUE(tagURL{}.IsEmpty());
  EXPECT_TRUE(ItemsEqual(tagURL::FromText(u"HTTP://X/Ab"), tagURL::FromText(u"http://x/aB")));
  EXPECT_FALSE(ItemsEqual(tagURL::FromText(u"http://x/a"), tagURL::FromText(u"http://x/a/")));
}

}  // namespace
}  // namespace fenk
