/*
 * Tries the desktop's own program first and falls back to a modal box whose answer decides whether
 * the path reaches the clipboard. OpenOrOfferPath takes launcher and box as parameters;
 * DesktopUrlOpener binds the real ones.
 */
#include "ui/DesktopOpener.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace fenk {
namespace {

bool AskToCopyPath(QWidget* owner, const QString& path) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Fenk"),
                  QString::fromUtf16(u"没有可以打开它的程序:\n%1").arg(path), QMessageBox::NoButton,
                  owner);
  box.setTextFormat(Qt::PlainText);  // a folder named by a web page is never read as markup
  QPushButton* copy = box.addButton(QString::fromUtf16(u"复制路径"), QMessageBox::AcceptRole);
  box.addButton(QString::fromUtf16(u"关闭"), QMessageBox::RejectRole);
  box.setDefaultButton(copy);
  box.exec();
  return box.clickedButton() == copy;
}

}  // namespace

void OpenOrOfferPath(const QUrl& url, QWidget* owner, const UrlLauncher& launch,
                     const NoOpenerBox& box) {
  if (launch && launch(url)) {
    return;
  }
  const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
  if (box && box(owner, path)) {
    QGuiApplication::clipboard()->setText(path);
  }
}

UrlOpener DesktopUrlOpener(QWidget* owner) {
  // The lambda keeps the bare pointer, so a non-null owner must outlive the opener's calls.
  return [owner](const QUrl& url) {
    OpenOrOfferPath(
        url, owner, [](const QUrl& target) { return QDesktopServices::openUrl(target); },
        AskToCopyPath);
  };
}

}  // namespace fenk
