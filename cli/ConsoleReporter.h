// What fenk-cli prints: the download information lines on standard output, and on a terminal a
// live progress line on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace fenk {

class ConsoleReporter {
 public:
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
  void ClearProgress();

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
};

}  // namespace fenk
