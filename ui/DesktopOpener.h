// Opening a file or folder with the desktop's program for it. The panes take the opener as a
// function so that tests can see what would be opened without starting anything.
#pragma once

#include <QUrl>
#include <functional>

namespace fenk {

using UrlOpener = std::function<void(const QUrl& url)>;

// QDesktopServices::openUrl; the result is not looked at (a failure shows nothing).
UrlOpener DesktopUrlOpener();

}  // namespace fenk
