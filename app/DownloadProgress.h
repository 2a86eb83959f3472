// The status bar's view of the download in progress: the album's title, the page being fetched,
// the photos saved and failed so far and the speed, e.g.
// "正在下载: 旅行 | 第 2 页 | 已保存 7 张 | 失败 0 张 | 速度 1.2 MB/s", beside a bar that fills
// with the current page's photos. Hidden while no download runs.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <utility>

class QProgressBar;
class QStatusBar;

namespace fenk {

// A speed as the status bar says it: "0 B/s", "512 B/s", "1.5 KB/s", "12.3 MB/s".
QString SpeedText(double bytesPerSecond);

class CDownloadProgress : public QLabel {
  Q_OBJECT

 public:
  // The widest a title is shown; a longer one is elided in the middle.
  static constexpr int kMaxTitleWidth = 280;
  // The speed is that of the bytes saved in this last stretch of time.
  static constexpr qint64 kSpeedWindowMs = 3000;

  // Sits in `bar` before its other permanent panes (the lock keys), hidden, with its page bar.
  explicit CDownloadProgress(QStatusBar& bar);

  // A download of `address` starts: shown with the address until the album's title is known.
  void Begin(const QString& address);
  void SetTitle(const QString& title);
  // A page of `photos` photo entries begins: the page bar counts them.
  void PageBegins(int photos);
  // The album goes on with its next page.
  void NextPage();
  // A photo was written (`bytes` long) or was in the folder already: saved either way.
  void PhotoSaved(uint64_t bytes);
  // A photo that could not be had.
  void PhotoFailed();
  // A stop was asked: said until the album has ended, whatever else arrives meanwhile.
  void Stopping();
  // The download's album has ended: hidden.
  void End();

  const QString& Title() const { return m_strTitle; }
  int Page() const { return m_nPage; }
  int Saved() const { return m_nSaved; }
  int Failed() const { return m_nFailed; }
  // The status text without its speed, which no test can know beforehand.
  QString TextWithoutSpeed() const;
  QProgressBar& PageBar() const { return *m_pPageBar; }
  double BytesPerSecond() const;

 private:
  void Refresh();
  void PhotoEnded();

  QString m_strTitle;
  int m_nPage = 1;
  int m_nSaved = 0;
  int m_nFailed = 0;
  bool m_bStopping = false;
  QProgressBar* m_pPageBar = nullptr;
  // Bytes saved, with the moment (ms since Begin) they were.
  std::deque<std::pair<qint64, uint64_t>> m_samples;
  QElapsedTimer m_clock;
  // Brings the speed down when nothing arrives.
  QTimer m_tick;
};

}  // namespace fenk
