// fenk: the window. Everything lives in the libraries, so the tests run the same code.
#include <QApplication>

#include "app/FenkApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  fenk::CFenkApp theApp;
  if (!theApp.InitInstance()) {
    return 1;
  }
  return application.exec();
}
