/*
 * Builds a fixed-size about box from pictures, labels, an OK button and two links. The dialog's
 * constructor creates the child widgets and places them in dialog units, and only then calls
 * OnInitDialog, which gives the links their captions, addresses and tooltips. A click on a link
 * travels through Qt's linkActivated signal to Open, which hands the stored address to a
 * replaceable opener function.
 */
#include "app/AboutDlg.h"

#include <QPushButton>

#include "app/AppPictures.h"
#include "engine/FrontEndTexts.h"
#include "ui/DialogUnits.h"
#include "ui/PaneIds.h"

namespace fenk {

CLinkCtrl::CLinkCtrl(QWidget* parent) : QLabel(parent), m_fnOpenUrl(DesktopUrlOpener()) {
  setTextFormat(Qt::RichText);
  // The keyboard flag lets the link be reached and followed without a mouse.
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QLabel::linkActivated, this, [this] { Open(); });
}

void CLinkCtrl::SetCaption(const QString& caption) {
  m_strCaption = caption;
  // The href is a fixed word because the linkActivated handler ignores its argument and Open uses
  // m_url; it only gives the label something to activate. Escaping keeps an ampersand or angle
  // bracket in a caption from being read as markup.
  setText(QStringLiteral("<a href=\"link\">%1</a>").arg(caption.toHtmlEscaped()));
}

void CLinkCtrl::SizeToContent() { resize(sizeHint()); }

void CLinkCtrl::Open() const {
  // With no opener, or with the address still empty (an empty QUrl is not valid), a click does
  // nothing.
  if (m_fnOpenUrl && m_url.isValid()) {
    m_fnOpenUrl(m_url);
  }
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Fenk"));
  const DialogUnits du(*this);
  setFixedSize(du.Size(220, 112));

  auto* banner = new QLabel(this);
  banner->setPixmap(QPixmap::fromImage(AboutBannerPicture()));
  banner->setScaledContents(true);  // a larger dialog font gives a proportionally larger box
  banner->setGeometry(du.Rect(0, 0, 220, 62));
  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcon().pixmap(32, 32));
  icon->setGeometry(du.Rect(7, 70, 20, 20));
  auto* version = new QLabel(QStringLiteral("Fenk, 1.0, Beta"), this);
  version->setGeometry(du.Rect(35, 70, 114, 8));
  auto* author = new QLabel(QString::fromUtf8("作者主页:"), this);
  author->setGeometry(du.Rect(35, 81, 71, 8));
  auto* welcome = new QLabel(QString::fromUtf8("欢迎加入"), this);
  welcome->setGeometry(du.Rect(35, 94, 33, 8));

  m_btnOk = new QPushButton(QStringLiteral("OK"), this);
  m_btnOk->setObjectName(ControlObjectName(1));
  m_btnOk->setDefault(true);
  m_btnOk->setGeometry(du.Rect(163, 70, 50, 14));
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

  m_btnAuthor = new CLinkCtrl(this);
  m_btnAuthor->setObjectName(ControlObjectName(IDC_AUTHOR_LINK));
  m_btnAuthor->setGeometry(du.Rect(99, 80, 36, 12));
  m_btnGroup = new CLinkCtrl(this);
  m_btnGroup->setObjectName(ControlObjectName(IDC_GROUP_LINK));
  m_btnGroup->setGeometry(du.Rect(68, 94, 79, 12));
  // Must come last: it writes through both link pointers and m_btnOk.
  OnInitDialog();
}

void CAboutDlg::OnInitDialog() {
  m_btnAuthor->SetCaption(QStringLiteral("Qm"));
  m_btnAuthor->SetURL(QUrl(QString::fromStdU16String(AuthorPageAddress())));
  m_btnAuthor->SetTooltip(QStringLiteral("Qm @ douban"));
  // Follows SetCaption because the size hint depends on the text. It replaces the width and height
  // set in the constructor and keeps the position.
  m_btnAuthor->SizeToContent();

  m_btnGroup->SetCaption(QString::fromUtf8("fenk 小组"));
  m_btnGroup->SetURL(QUrl(QString::fromStdU16String(FeedbackGroupAddress())));
  m_btnGroup->SetTooltip(QString::fromUtf8("需求收集 & 问题反馈"));
  m_btnGroup->SizeToContent();
  m_btnOk->setFocus();
}

void CAboutDlg::SetUrlOpener(const UrlOpener& opener) {
  m_btnAuthor->SetUrlOpener(opener);
  m_btnGroup->SetUrlOpener(opener);
}

}  // namespace fenk
