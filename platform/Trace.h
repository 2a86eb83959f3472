// Diagnostic trace lines ("Class::Operation | member action\n").
// Silent unless FENK_TRACE=1, which sends them to standard error; tests capture them.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

using TraceSink = std::function<void(std::string_view line)>;

// Writes one line to the current sink. Safe from any thread.
void Trace(std::string_view line);

// Replaces the sink and gives back the previous one; an empty sink silences tracing.
TraceSink SetTraceSink(TraceSink sink);

// Collects every trace line while it lives, then restores the previous sink.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
  TraceSink m_previous;
};

}  // namespace fenk
