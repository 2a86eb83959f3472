// Addresses that come from outside the address box: a link dropped on the window, text pasted
// into the album list. The window's download queue takes them as if typed into the box.
#pragma once

#include <QStringList>

class QMimeData;

namespace fenk {

// The addresses a drop or the clipboard carries: its links (as text, local files as their path)
// or else the words of its text, one address a word.
QStringList AddressesIn(const QMimeData& data);

}  // namespace fenk
