#include "app/FenkApp.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>

#include "app/AboutDlg.h"
#include "app/AppPictures.h"
#include "app/Commands.h"
#include "app/MainFrame.h"
#include "app/QuitSignals.h"
#include "ui/FenkDoc.h"

namespace fenk {

CFenkApp::CFenkApp() = default;

CFenkApp::~CFenkApp() {
  m_pQuitSignals.reset();
  // The window and its view go before the document they show.
  m_pMainWnd.reset();
  m_pDocument.reset();
}

bool CFenkApp::InitInstance() {
  // The profile: QSettings places it under the organisation and the application name. The
  // layout of bars and panes is never written there, so every start shows the default layout.
  QCoreApplication::setOrganizationName(QLatin1String(kRegistryKey));
  QCoreApplication::setApplicationName(QLatin1String(kAppName));
  QGuiApplication::setApplicationDisplayName(QLatin1String(kAppName));
  QGuiApplication::setDesktopFileName(QStringLiteral("fenk"));
  QApplication::setWindowIcon(AppIcon());

  // The single-document template: document, main window, view.
  m_pDocument = std::make_unique<CFenkDoc>();
  m_pMainWnd = std::make_unique<CMainFrame>(*this);
  if (!m_pMainWnd->OnCreate(m_pDocument.get())) {
    m_pMainWnd.reset();
    return false;
  }
  m_pMainWnd->show();
  m_pQuitSignals = std::make_unique<CQuitSignals>();
  connect(m_pQuitSignals.get(), &CQuitSignals::quitRequested, m_pMainWnd.get(),
          &CMainFrame::QuitWithoutAsking);
  // A save waiting for another program's holds the window's thread: SIGTERM and Ctrl+C in the
  // terminal end that wait, and the quit then goes on as usual.
  m_pMainWnd->WaitForCatalogueUnless([quitSignals = QPointer<CQuitSignals>(m_pQuitSignals.get())] {
    return quitSignals && quitSignals->Pending();
  });
  return true;
}

void CFenkApp::OnAppAbout() {
  CAboutDlg about(m_pMainWnd.get());
  if (m_fnRunModal) {
    m_fnRunModal(about);
  } else {
    about.exec();
  }
}

int CFenkApp::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const {
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  bool ok = false;
  const int value = profile.value(section + QLatin1Char('/') + entry).toInt(&ok);
  return ok ? value : defaultValue;
}

bool CFenkApp::WriteProfileInt(const QString& section, const QString& entry, int value) {
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  profile.setValue(section + QLatin1Char('/') + entry, value);
  profile.sync();
  return profile.status() == QSettings::NoError;
}

QByteArray CFenkApp::GetProfileBinary(const QString& section, const QString& entry) const {
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  return profile.value(section + QLatin1Char('/') + entry).toByteArray();
}

bool CFenkApp::WriteProfileBinary(const QString& section, const QString& entry,
                                  const QByteArray& value) {
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  profile.setValue(section + QLatin1Char('/') + entry, value);
  profile.sync();
  return profile.status() == QSettings::NoError;
}

}  // namespace fenk
