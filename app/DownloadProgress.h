// The status bar's view of the download in progress: the album's title, the page being fetched
// and the photos so far, e.g. "正在下载: 旅行 | 第 2 页 | 7 张图片". Hidden while no download runs.
#pragma once

#include <QLabel>
#include <QString>

class QStatusBar;

namespace fenk {

class CDownloadProgress : public QLabel {
  Q_OBJECT

 public:
  // The widest a title is shown; a longer one is elided in the middle.
  static constexpr int kMaxTitleWidth = 280;

  // Sits in `bar` before its other permanent panes (the lock keys), hidden.
  explicit CDownloadProgress(QStatusBar& bar);

  // A download of `address` starts: shown with the address until the album's title is known.
  void Begin(const QString& address);
  void SetTitle(const QString& title);
  // The album goes on with its next page.
  void NextPage();
  void PhotoDone();
  // A stop was asked: said until the album has ended, whatever else arrives meanwhile.
  void Stopping();
  // The download's album has ended: hidden.
  void End();

  const QString& Title() const { return m_strTitle; }
  int Page() const { return m_nPage; }
  int Photos() const { return m_nPhotos; }

 private:
  void Refresh();

  QString m_strTitle;
  int m_nPage = 1;
  int m_nPhotos = 0;
  bool m_bStopping = false;
};

}  // namespace fenk
