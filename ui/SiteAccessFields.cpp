/*
 * Puts a cookies file box with its browse button and a user agent box into one child widget, which
 * a settings page places at a height it chooses. Show fills the boxes from the settings and Store
 * writes them back; in between, the text lives only in the boxes. Typing and browsing both reach
 * the page through the callback given at construction.
 */
#include "ui/SiteAccessFields.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "catalogue/ProgramSettings.h"
#include "engine/DoubanParser.h"
#include "ui/DialogUnits.h"
#include "ui/PaneIds.h"

namespace fenk {
namespace {

QString ChooseFile(QWidget* owner, const QString& title, const QString& start) {
  return QFileDialog::getOpenFileName(owner, title, start);
}

}  // namespace

CSiteAccessFields::CSiteAccessFields(QWidget& page, int top, const std::function<void()>& modified)
    : QWidget(&page),
      m_editCookies(new QLineEdit(this)),
      m_btnCookies(new QPushButton(QString::fromUtf8("浏览"), this)),
      m_editUserAgent(new QLineEdit(this)),
      m_fnChooseFile(ChooseFile) {
  const DialogUnits du(page);
  setGeometry(du.Rect(7, top, 282, 36));
  PlaceLabel(*this, QString::fromUtf8("Cookies 文件"), du.Rect(0, 2, 48, 8));
  m_editCookies->setObjectName(ControlObjectName(IDC_EDIT_COOKIES));
  m_editCookies->setGeometry(du.Rect(52, 0, 178, 13));
  m_editCookies->setToolTip(QString::fromUtf8(
      "浏览器导出的 cookies 文件 (Netscape 格式); 只读取, 不写入. 私密相册和原图需要登录"));
  m_btnCookies->setObjectName(ControlObjectName(IDC_BUTTON_COOKIES));
  m_btnCookies->setGeometry(du.Rect(234, 0, 33, 13));
  PlaceLabel(*this, QString::fromUtf8("User-Agent"), du.Rect(0, 20, 48, 8));
  m_editUserAgent->setObjectName(ControlObjectName(IDC_EDIT_USER_AGENT));
  m_editUserAgent->setGeometry(du.Rect(52, 18, 215, 13));
  m_editUserAgent->setPlaceholderText(QString::fromStdU16String(std::u16string(kDefaultUserAgent)));
  connect(m_btnCookies, &QPushButton::clicked, this, &CSiteAccessFields::OnBrowseCookies);
  // Unlike textChanged, textEdited is not sent by setText, so Show does not mark the page
  // modified. The lambdas hold their own copies of the callback, because the caller's function
  // object may be a temporary.
  connect(m_editCookies, &QLineEdit::textEdited, this, [modified] { modified(); });
  connect(m_editUserAgent, &QLineEdit::textEdited, this, [modified] { modified(); });
}

void CSiteAccessFields::Show(const ProgramSettings& settings) {
  m_editCookies->setText(QString::fromStdU16String(settings.CookieFile));
  m_editUserAgent->setText(QString::fromStdU16String(settings.UserAgent));
}

void CSiteAccessFields::Store(ProgramSettings& settings) const {
  settings.CookieFile = m_editCookies->text().trimmed().toStdU16String();
  // One line: a line break would add request headers of its own (the engine refuses it too).
  settings.UserAgent = m_editUserAgent->text().simplified().toStdU16String();
}

void CSiteAccessFields::OnBrowseCookies() {
  const QString picked =
      m_fnChooseFile
          ? m_fnChooseFile(this, QString::fromUtf8("请选择 cookies 文件"), m_editCookies->text())
          : QString();
  if (!picked.isEmpty()) {
    m_editCookies->setText(picked);
    // setText does not send textEdited, so it is sent by hand to report the picked file like typed
    // text.
    emit m_editCookies->textEdited(picked);
  }
}

}  // namespace fenk
