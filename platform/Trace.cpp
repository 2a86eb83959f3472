/*
 * Hands trace lines to one sink shared by the whole process and guarded by a mutex. FENK_TRACE is
 * read once, when the sink is first needed.
 */
#include "platform/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fenk {
namespace {

TraceSink DefaultSink() {
  const char* flag = std::getenv("FENK_TRACE");
  if (flag != nullptr && std::strcmp(flag, "1") == 0) {
    return [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    };
  }
  return {};
}

struct SinkHolder {
  std::mutex mutex;
  TraceSink sink = DefaultSink();
};

SinkHolder& Holder() {
  static SinkHolder holder;
  return holder;
}

}  // namespace

void Trace(std::string_view line) {
  SinkHolder& holder = Holder();
  std::lock_guard lock(holder.mutex);
  if (holder.sink) {
    // Called under the lock, so lines do not mix; a sink must therefore never call Trace or
    // SetTraceSink itself.
    holder.sink(line);
  }
}

TraceSink SetTraceSink(TraceSink sink) {
  SinkHolder& holder = Holder();
  std::lock_guard lock(holder.mutex);
  std::swap(holder.sink, sink);
  return sink;
}

TraceCapture::TraceCapture() {
  m_previous = SetTraceSink([this](std::string_view line) {
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(line);
  });
}

// Captures that overlap must end in reverse order, or a sink pointing to a destroyed capture comes
// back.
TraceCapture::~TraceCapture() { SetTraceSink(std::move(m_previous)); }

std::vector<std::string> TraceCapture::Lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

}  // namespace fenk
