/*
 * Writes information and JSON lines to one stream and keeps a single redrawable status line on
 * another. Print and Warning follow the same order: erase the status line, write and flush, then
 * draw it again, so that text and status do not mix on a shared terminal. The album calls update
 * the title and counters that DrawProgress reads, while BytesArrived only feeds the rate, which
 * shows at the next draw.
 */
#include "cli/ConsoleReporter.h"

#include <unistd.h>

#include "engine/FrontEndTexts.h"
#include "platform/TextConvert.h"

namespace fenk {

ConsoleReporter::ConsoleReporter(std::FILE* out, std::FILE* err, bool quiet, bool progress)
    : m_out(out), m_err(err), m_bQuiet(quiet), m_bProgress(progress) {}

void ConsoleReporter::Line(std::u16string_view line, bool failure) {
  if (m_bQuiet && !failure) {
    return;
  }
  Print(WideToAnsi(ShownText(line)));
}

void ConsoleReporter::Json(std::string_view line) { Print(line); }

void ConsoleReporter::Print(std::string_view text) {
  ClearProgress();
  if (!m_bOutputLost) {
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fputc('\n', m_out);
    // Flushing after each line makes a write error show here rather than when the buffer fills;
    // once set, the flag keeps later lines from being written.
    m_bOutputLost = std::fflush(m_out) != 0 || std::ferror(m_out) != 0;
  }
  DrawProgress();
}

void ConsoleReporter::Warning(std::string_view line) {
  ClearProgress();
  std::fprintf(m_err, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(m_err);
  DrawProgress();
}

void ConsoleReporter::Error(std::string_view message) {
  ClearProgress();
  std::fprintf(m_err, "fenk-cli: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(m_err);
}

void ConsoleReporter::AlbumStarted() {
  m_strTitle.clear();
  m_nPage = 1;
  m_nPhotos = 0;
  m_rate.Reset();
  DrawProgress();
}

void ConsoleReporter::Title(std::u16string_view title) {
  m_strTitle = title;
  DrawProgress();
}

void ConsoleReporter::PageDone() {
  ++m_nPage;
  DrawProgress();
}

void ConsoleReporter::PhotoDone() {
  ++m_nPhotos;
  DrawProgress();
}

void ConsoleReporter::BytesArrived(uint64_t bytes) {
  m_rate.Add(bytes, TransferRate::Clock::now());
}

void ConsoleReporter::Refresh() {
  // A line erased and not redrawn, as after Error, stays away until another call draws it.
  if (m_bProgressShown) {
    DrawProgress();
  }
}

void ConsoleReporter::ClearProgress() {
  if (m_bProgressShown) {
    std::fputs("\r\033[K", m_err);
    std::fflush(m_err);
    m_bProgressShown = false;
  }
}

void ConsoleReporter::DrawProgress() {
  if (!m_bProgress) {
    return;
  }
  // The flag starts true, so the first draw measures the terminal. It is cleared before measuring,
  // so a resize that arrives meanwhile is kept for the next draw.
  if (m_bResized.exchange(false)) {
    m_nColumns = TerminalColumns(::fileno(m_err));
  }
  // The counts and the speed come first, so a narrow terminal cuts the title, not them.
  const std::u16string counts = u" · 第 " + Utf8ToUtf16(std::to_string(m_nPage)) + u" 页 · " +
                                Utf8ToUtf16(std::to_string(m_nPhotos)) + u" 张图片 · " +
                                SpeedText(m_rate.BytesPerSecond(TransferRate::Clock::now()));
  const std::u16string title = m_strTitle.empty() ? u"…" : ShownText(m_strTitle);
  // One column is left free: a line that fills the last column wraps on many terminals.
  const int room = m_nColumns - 1;
  // With 80 columns and counts 35 wide, room is 79 and the title gets 44.
  const int titleRoom = room - DisplayWidth(counts);
  const std::u16string whole =
      titleRoom >= 8 ? CutToWidth(title, titleRoom) + counts : CutToWidth(title + counts, room);
  const std::string line = WideToAnsi(whole);
  std::fprintf(m_err, "\r\033[K%s", line.c_str());
  std::fflush(m_err);
  m_bProgressShown = true;
}

}  // namespace fenk
