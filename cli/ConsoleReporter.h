// What fenk-cli prints: the download information lines on standard output, and on a terminal a
// live progress line on standard error.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/StatusLine.h"

namespace fenk {

class ConsoleReporter {
 public:
  // `progress`: the status line is drawn on `err` (see ShowsStatusLine).
  ConsoleReporter(std::FILE* out, std::FILE* err, bool quiet, bool progress);

  // A line of the information pane; `failure` lines are printed in quiet mode too.
  void Line(std::u16string_view line, bool failure = false);
  // One line of JSON, printed whatever the quiet mode.
  void Json(std::string_view line);
  // A line for the user on standard error, as it stands, whatever the quiet mode.
  void Warning(std::string_view line);
  // A message of the program itself, on standard error.
  void Error(std::string_view message);

  void AlbumStarted();
  void Title(std::u16string_view title);
  void PageDone();
  void PhotoDone();
  // `bytes` of a photo arrived: they count towards the speed.
  void BytesArrived(uint64_t bytes);
  void ClearProgress();
  // The terminal changed its size (SIGWINCH); safe from any thread. The line is drawn anew to
  // the new width by the next Refresh.
  void TerminalResized() { m_bResized.store(true); }
  // Draws the line again when the terminal changed or the speed moved on: call it now and then
  // while nothing else is printed.
  void Refresh();

  // Standard output could not be written (a reader that went away, a full disk): nothing more
  // is written to it, and the download is to stop.
  bool OutputLost() const { return m_bOutputLost; }

 private:
  void Print(std::string_view text);
  void DrawProgress();

  std::FILE* m_out;
  std::FILE* m_err;
  bool m_bQuiet;
  bool m_bProgress;
  bool m_bProgressShown = false;
  bool m_bOutputLost = false;
  std::u16string m_strTitle;
  int m_nPage = 1;
  int m_nPhotos = 0;
  int m_nColumns = 80;
  std::atomic<bool> m_bResized{true};
  TransferRate m_rate;
};

}  // namespace fenk
