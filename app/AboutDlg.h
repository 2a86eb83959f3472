// The about box: the banner, the application icon, the version, and two links to pages on the
// photo site (the author's page and the program's discussion group).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>

#include "ui/DesktopOpener.h"

class QPushButton;

namespace fenk {

// A link that opens its address with the desktop's web browser.
class CLinkCtrl : public QLabel {
  Q_OBJECT

 public:
  explicit CLinkCtrl(QWidget* parent);

  void SetCaption(const QString& caption);
  QString Caption() const { return m_strCaption; }
  void SetURL(const QUrl& url) { m_url = url; }
  QUrl GetURL() const { return m_url; }
  void SetTooltip(const QString& tip) { setToolTip(tip); }
  // As large as its caption.
  void SizeToContent();
  void SetUrlOpener(UrlOpener opener) { m_fnOpenUrl = std::move(opener); }
  // What a click does.
  void Open() const;

 private:
  QString m_strCaption;
  QUrl m_url;
  UrlOpener m_fnOpenUrl;
};

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDC_AUTHOR_LINK = 1000;
  static constexpr int IDC_GROUP_LINK = 1001;

  explicit CAboutDlg(QWidget* parent = nullptr);

  CLinkCtrl& AuthorLink() { return *m_btnAuthor; }
  CLinkCtrl& GroupLink() { return *m_btnGroup; }
  QPushButton& OkButton() { return *m_btnOk; }
  // Both links open through `opener` (tests see the address instead of a browser).
  void SetUrlOpener(const UrlOpener& opener);

 private:
  void OnInitDialog();

  CLinkCtrl* m_btnAuthor;
  CLinkCtrl* m_btnGroup;
  QPushButton* m_btnOk;
};

}  // namespace fenk
