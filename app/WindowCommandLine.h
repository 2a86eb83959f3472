// What `fenk` takes on its command line: album addresses (as a browser or a file manager hands
// them over through the desktop entry's %U), --help and --version. Qt's own options (-platform,
// -style, ...) are taken by QApplication before these are read.
#pragma once

#include <QString>
#include <QStringList>

namespace fenk {

struct WindowCommandLine {
  bool help = false;
  bool version = false;
  QStringList addresses;
  QString error;  // a usage error, said before the program ends with status 2
};

// `arguments` without the program's name. After "--" every word is an address.
WindowCommandLine ParseWindowArguments(const QStringList& arguments);

QString WindowUsage();
QString WindowVersion();

}  // namespace fenk
