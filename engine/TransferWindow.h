// How many transfers of an album may run at once, and what becomes of a photo after each
// answer: the album starts with all its transfers, up to its limit; after a slow-down it allows
// one more for every photo answered, up to the limit again; a busy answer (429, 5xx) halves that
// number and the photo is tried again after a growing pause; a refusal (403, 418) sets it back to
// one and holds back every new transfer for a while. Answers to requests sent before the server
// last asked for patience do not widen it again. Time is handed in, so the rules are checked
// without a clock or a server.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/Politeness.h"

namespace fenk {

class TransferWindow {
 public:
  using Clock = std::chrono::steady_clock;
  // The pause really waited for one that is asked (a test seam; the same pause otherwise).
  using PauseHook = std::function<std::chrono::milliseconds(std::chrono::milliseconds)>;

  TransferWindow(int limit, const PolitenessTimes& times, PauseHook pause = {});

  // Transfers allowed at once now.
  int Allowed() const { return m_nWindow < m_nLimit ? m_nWindow : m_nLimit; }
  // More than one transfer may run: the limit allows it and no refusal has narrowed it to one.
  bool Widened() const { return m_nLimit > 1 && m_nWindow > 1; }
  // New transfers wait until then after a refusal.
  Clock::time_point PausedUntil() const { return m_pauseUntil; }
  // What a transfer notes when it starts, to tell later whether its answer is older than the
  // last slow-down.
  uint64_t Mark() const { return m_nSlowDowns; }

  // One answer to a photo's try.
  struct Answer {
    long status = 0;  // 0: no answer came
    int tries = 0;    // tries of the photo so far, this one included
    std::optional<std::chrono::seconds> retryAfter;
    uint64_t mark = 0;  // Mark() when this try started
  };
  struct Verdict {
    std::optional<Clock::time_point> retryAt;  // try the photo again then; nullopt: it is done
    bool pauseBegan = false;                   // this answer started a refusal pause
  };
  // `stopped`: the album is stopping, so nothing is tried again and no pause begins.
  Verdict Take(const Answer& answer, Clock::time_point now, bool stopped);

 private:
  std::chrono::milliseconds Actual(std::chrono::milliseconds asked) const {
    return m_fnPause ? m_fnPause(asked) : asked;
  }

  const int m_nLimit;
  const PolitenessTimes m_times;
  const PauseHook m_fnPause;
  int m_nWindow;
  uint64_t m_nSlowDowns = 0;
  Clock::time_point m_pauseUntil{};
  int m_nPausesLeft;
};

}  // namespace fenk
