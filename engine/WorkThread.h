// A worker thread that takes items from a first-in-first-out queue and processes them one at
// a time. The derived class says what is done with one item (`Process`).
//
// Locks: the queue's lock, the current item's lock and the exclusion list's lock are never
// held together. Two more serve the worker's life: the lifecycle lock orders Start against
// Stop, and the queue-pointer lock keeps the queue alive while another thread uses it. Both
// are taken before any other and never while waiting for the worker thread.
//
// A stop that cannot wait any longer never kills the thread and never frees what the thread
// uses: it asks the derived class to abort the work in flight (AbortInFlight), which ends the
// thread promptly, and then waits for it.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Thread.h"
#include "platform/Event.h"

namespace fenk {

inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

template <typename Item>
struct WorkQueue {
  std::deque<Item> m_items;
  std::mutex m_cs;
  Event m_hItemEvent{Event::Reset::Auto, false};
  std::atomic<bool> m_bStop{false};
};

template <typename Item>
class CWorkThread {
 public:
  CWorkThread() = default;
  virtual ~CWorkThread() { EndWorkerThread(); }
  CWorkThread(const CWorkThread&) = delete;
  CWorkThread& operator=(const CWorkThread&) = delete;

  virtual int ReservedHook1(int) { return 0; }
  virtual int ReservedHook2() { return 0; }

  // 0 when running afterwards (also when it already was), E_FAIL when the queue or the thread
  // could not be made. Waits for a stop in progress on another thread to finish first.
  virtual int32_t Start() {
    std::unique_lock lifecycle(m_lifecycle);
    m_stopsDone.wait(lifecycle, [this] { return m_nStopping == 0; });
    if (m_lRunning.load() == 1) {
      return 0;
    }
    WorkQueue<Item>* queue = nullptr;
    try {
      std::lock_guard lock(m_csQueue);
      if (!m_pQueue) {
        m_pQueue = std::make_unique<WorkQueue<Item>>();
      }
      queue = m_pQueue.get();
    } catch (const std::bad_alloc&) {
      return E_FAIL;
    }
    ClearExclusions();
    if (!m_thread.Start([this, queue] { ThreadLoop(*queue); })) {
      std::lock_guard lock(m_csQueue);
      m_pQueue.reset();
      return E_FAIL;
    }
    m_lRunning.store(1);
    return 0;
  }

  // 1 when the worker was not running, else 0 once the thread has ended and the queue (with
  // every pending item) is gone.
  virtual int Stop(uint32_t timeoutMs) {
    if (!BeginStop()) {
      return 1;
    }
    EndThread(timeoutMs);
    FinishStop();
    return 0;
  }

  // Nonzero without a queue (never started, or stopped) and from the moment a stop is asked.
  virtual int IsStopped() {
    std::lock_guard lock(m_csQueue);
    return !m_pQueue || m_pQueue->m_bStop.load() ? 1 : 0;
  }

  virtual void Add(const Item* item) {
    if (item == nullptr) {
      return;
    }
    {
      std::lock_guard lock(m_csExclusions);
      for (const Item& excluded : m_exclusions) {
        if (ItemsEqual(excluded, *item)) {
          return;
        }
      }
    }
    std::lock_guard queueLock(m_csQueue);
    if (!m_pQueue) {
      return;  // not started: dropped without notice
    }
    {
      std::lock_guard lock(m_pQueue->m_cs);
      m_pQueue->m_items.push_back(*item);
    }
    m_pQueue->m_hItemEvent.Set();
  }

  virtual void Remove(const Item* item) {
    if (item == nullptr) {
      return;
    }
    std::lock_guard queueLock(m_csQueue);
    if (!m_pQueue) {
      return;
    }
    std::lock_guard lock(m_pQueue->m_cs);
    std::erase_if(m_pQueue->m_items,
                  [item](const Item& pending) { return ItemsEqual(pending, *item); });
  }

  virtual bool IsCurrent(const Item* item) {
    if (item == nullptr) {
      return false;
    }
    std::lock_guard lock(m_csCurrent);
    return ItemsEqual(m_current, *item);
  }

  // False after waiting for the item being processed; true at once when it is another item.
  virtual bool WaitIfCurrent(const Item* item, uint32_t timeoutMs) {
    if (!IsCurrent(item)) {
      return true;
    }
    m_hIdleEvent.Wait(timeoutMs);
    return false;
  }

  virtual bool Exclude(const Item* item) {
    if (item == nullptr) {
      return false;
    }
    {
      std::lock_guard lock(m_csExclusions);
      m_exclusions.push_back(*item);
    }
    Remove(item);
    return true;
  }

  virtual bool Readmit(const Item* item) {
    if (item == nullptr) {
      return false;
    }
    std::lock_guard lock(m_csExclusions);
    std::erase_if(m_exclusions,
                  [item](const Item& excluded) { return ItemsEqual(excluded, *item); });
    return true;
  }

 protected:
  virtual void Process(const Item& item) = 0;

  // Ends the work in flight at once; called when a stop's wait for the thread has expired.
  virtual void AbortInFlight() {}

  // The three stages of Stop, for a derived Stop that adds its own steps between them.
  // BeginStop: false when not running; otherwise marks the queue stopped and wakes the thread.
  bool BeginStop() {
    std::lock_guard lifecycle(m_lifecycle);
    if (m_lRunning.load() == 0) {
      return false;
    }
    ++m_nStopping;
    std::lock_guard lock(m_csQueue);
    if (m_pQueue) {
      m_pQueue->m_bStop.store(true);
      m_pQueue->m_hItemEvent.Set();
    }
    return true;
  }

  // Waits up to `timeoutMs` for the thread; past that, aborts the work in flight and waits
  // for the thread's prompt end.
  void EndThread(uint32_t timeoutMs) {
    {
      std::lock_guard lifecycle(m_lifecycle);
      m_thread.m_dwWaitTimeout = timeoutMs;
    }
    if (!m_thread.WaitForEnd(timeoutMs)) {
      AbortInFlight();
      m_thread.WaitForEnd(kInfinite);
    }
    std::lock_guard lifecycle(m_lifecycle);
    m_thread.Release();
  }

  // Discards the queue with its pending items and the exclusion list.
  void FinishStop() {
    std::unique_ptr<WorkQueue<Item>> released;
    {
      std::lock_guard lifecycle(m_lifecycle);
      {
        std::lock_guard lock(m_csQueue);
        released = std::move(m_pQueue);
      }
      ClearExclusions();
      m_lRunning.store(0);
      --m_nStopping;
    }
    m_stopsDone.notify_all();
  }

  // For destructors: a derived class whose Process uses its own members calls this first, so
  // that the thread has ended before those members go.
  void EndWorkerThread() {
    if (BeginStop()) {
      uint32_t timeoutMs;
      {
        std::lock_guard lifecycle(m_lifecycle);
        timeoutMs = m_thread.m_dwWaitTimeout;
      }
      EndThread(timeoutMs);
      FinishStop();
    }
  }

 private:
  void ClearExclusions() {
    std::lock_guard lock(m_csExclusions);
    m_exclusions.clear();
  }

  void SetCurrent(const Item& item) {
    std::lock_guard lock(m_csCurrent);
    m_current = item;
  }

  // 0: stop; 1: the wait timed out; 2: an item was taken; 3: woken without an item.
  int TakeNext(WorkQueue<Item>& queue, Item& item) {
    if (queue.m_bStop.load()) {
      return 0;
    }
    auto takeFront = [&queue, &item] {
      std::lock_guard lock(queue.m_cs);
      if (queue.m_items.empty()) {
        return false;
      }
      item = queue.m_items.front();
      queue.m_items.pop_front();
      return true;
    };
    if (takeFront()) {
      return 2;
    }
    if (!queue.m_hItemEvent.Wait(kInfinite)) {
      return 1;
    }
    return takeFront() ? 2 : 3;
  }

  // The queue lives until the stop that ends this thread has seen the thread end.
  void ThreadLoop(WorkQueue<Item>& queue) {
    SetCurrent(Item{});
    Item item{};
    int code = TakeNext(queue, item);
    SetCurrent(item);
    while (code != 0) {
      if (code == 2) {
        m_hIdleEvent.ResetEvent();
        Item current;
        {
          std::lock_guard lock(m_csCurrent);
          current = m_current;
        }
        Process(current);
        m_hIdleEvent.Set();
        SetCurrent(Item{});
        if (queue.m_bStop.load()) {
          return;
        }
      }
      item = Item{};
      code = TakeNext(queue, item);
      SetCurrent(item);
    }
  }

  std::unique_ptr<WorkQueue<Item>> m_pQueue;
  std::mutex m_csQueue;  // guards the m_pQueue pointer: IsStopped never reads a released queue
  Item m_current{};
  std::mutex m_csCurrent;
  std::vector<Item> m_exclusions;
  std::mutex m_csExclusions;
  Event m_hIdleEvent{Event::Reset::Manual, true};
  CThread m_thread;
  std::atomic<int32_t> m_lRunning{0};

  std::mutex m_lifecycle;
  std::condition_variable m_stopsDone;
  int m_nStopping = 0;
};

}  // namespace fenk
