// fenk: the window. Everything lives in the libraries, so the tests run the same code.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/FenkApp.h"
#include "app/InstanceLink.h"
#include "app/MainFrame.h"
#include "app/WindowCommandLine.h"

int main(int argc, char** argv) {
  // Help and version need no display: answered before Qt looks for one.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(fenk::WindowUsage().toUtf8().constData(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(fenk::WindowVersion().toUtf8().constData(), stdout);
      return 0;
    }
  }
  QApplication application(argc, argv);
  const fenk::WindowCommandLine line = fenk::ParseWindowArguments(application.arguments().mid(1));
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "fenk: %s\nTry 'fenk --help' for more information.\n",
                 line.error.toUtf8().constData());
    return 2;
  }
  // One window per user and display: a window that runs already takes the addresses.
  fenk::CInstanceLink link;
  if (link.HandOver(line.addresses)) {
    return 0;
  }
  fenk::CFenkApp theApp;
  if (!theApp.InitInstance()) {
    return 1;
  }
  fenk::CMainFrame& frame = *theApp.MainFrame();
  link.Listen([&frame](const QStringList& addresses) {
    frame.TakeAddresses(addresses);
    frame.raise();
    frame.activateWindow();
  });
  frame.TakeAddresses(line.addresses);
  return application.exec();
}
