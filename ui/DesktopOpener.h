// Opening a file or folder with the desktop's program for it. The panes take the opener as a
// function so that tests can see what would be opened without starting anything.
#pragma once

#include <QUrl>
#include <functional>

class QWidget;

namespace fenk {

using UrlOpener = std::function<void(const QUrl& url)>;

// Hands the address to the desktop; false when it has no program for it.
using UrlLauncher = std::function<bool(const QUrl& url)>;
// Tells the user that nothing could open `path`; true when the user chose to copy the path.
using NoOpenerBox = std::function<bool(QWidget* owner, const QString& path)>;

// Opens `url` with `launch`. When that fails, `box` shows the path (a user can still reach the
// file by hand) and, when asked, copies it to the clipboard.
void OpenOrOfferPath(const QUrl& url, QWidget* owner, const UrlLauncher& launch,
                     const NoOpenerBox& box);

// QDesktopServices::openUrl, with a message box over `owner` when the desktop has no opener.
UrlOpener DesktopUrlOpener(QWidget* owner = nullptr);

}  // namespace fenk
