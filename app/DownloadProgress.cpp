#include "app/DownloadProgress.h"

#include <QFontMetrics>
#include <QStatusBar>

namespace fenk {

CDownloadProgress::CDownloadProgress(QStatusBar& bar) : QLabel(&bar) {
  setObjectName(QStringLiteral("download-progress"));
  setTextFormat(Qt::PlainText);
  setContentsMargins(6, 0, 6, 0);
  bar.insertPermanentWidget(0, this);
  hide();
}

void CDownloadProgress::Begin(const QString& address) {
  m_strTitle = address;
  m_nPage = 1;
  m_nPhotos = 0;
  m_bStopping = false;
  Refresh();
  show();
}

void CDownloadProgress::SetTitle(const QString& title) {
  if (title != m_strTitle) {
    m_strTitle = title;
    Refresh();
  }
}

void CDownloadProgress::NextPage() {
  ++m_nPage;
  Refresh();
}

void CDownloadProgress::PhotoDone() {
  ++m_nPhotos;
  Refresh();
}

void CDownloadProgress::Stopping() {
  if (isVisible()) {
    m_bStopping = true;
    Refresh();
  }
}

void CDownloadProgress::End() {
  m_bStopping = false;
  hide();
}

void CDownloadProgress::Refresh() {
  if (m_bStopping) {
    setText(QString::fromUtf16(u"正在停止…"));
    return;
  }
  const QString title = fontMetrics().elidedText(m_strTitle, Qt::ElideMiddle, kMaxTitleWidth);
  setText(QString::fromUtf16(u"正在下载: %1 | 第 %2 页 | %3 张图片")
              .arg(title)
              .arg(m_nPage)
              .arg(m_nPhotos));
  setToolTip(m_strTitle);
}

}  // namespace fenk
