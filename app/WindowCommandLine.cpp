/*
 * Sorts the words of the command line into addresses, flags and a first error, and supplies the
 * help and version texts; acting on the result is left to the caller.
 */
#include "app/WindowCommandLine.h"

namespace fenk {

// The list must not hold the program's name, which would become an address. A lone "-" is an
// address too, and so is every word after "--": "--", "-x" gives the address "-x".
WindowCommandLine ParseWindowArguments(const QStringList& arguments) {
  WindowCommandLine line;
  bool optionsEnd = false;
  for (const QString& word : arguments) {
    if (optionsEnd || !word.startsWith(u'-') || word == QLatin1String("-")) {
      line.addresses << word;
    } else if (word == QLatin1String("--")) {
      optionsEnd = true;
    } else if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
      line.help = true;
    } else if (word == QLatin1String("--version")) {
      line.version = true;
    } else if (line.error.isEmpty()) {
      line.error = QStringLiteral("unknown option ") + word;
    }
  }
  return line;
}

QString WindowUsage() {
  return QStringLiteral(
      "Usage: fenk [OPTION]... [ADDRESS]...\n"
      "Open the Fenk window and download each photo album ADDRESS in turn.\n"
      "When a Fenk window runs already for this user and display, the addresses go to\n"
      "that window and this command ends at once.\n"
      "\n"
      "  -h, --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Qt's own options (-platform, -style, ...) are taken too. See fenk(1).\n");
}

// FENK_VERSION must be a string literal, as it is joined to its neighbours at compile time.
QString WindowVersion() { return QStringLiteral("fenk (Fenk) " FENK_VERSION "\n"); }

}  // namespace fenk
