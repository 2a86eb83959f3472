/*
 * Runs each test's application in a temporary program folder with an emptied profile. SetUp
 * prepares both before Start builds the application, and TearDown stops it before changing
 * FENK_HOME back. Start has to come before Frame or Popup, which reach the window through m_app.
 */
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <cstdlib>

#include "app/Commands.h"
#include "tests/support/TestEnvironment.h"

namespace fenk::test {

void AppFixture::SetUp() {
  const char* saved = std::getenv("FENK_HOME");
  m_savedHome = saved != nullptr ? saved : "";
  m_home = MakeTempDir("program");
  ::setenv("FENK_HOME", m_home.c_str(), 1);
  ClearProfile();
}

void AppFixture::TearDown() {
  Stop();
  ::setenv("FENK_HOME", m_savedHome.c_str(), 1);
}

void AppFixture::Stop() {
  m_app.reset();
  // Handles events still queued once the application has gone.
  QApplication::processEvents();
}

CMainFrame& AppFixture::Start() {
  m_app = std::make_unique<CFenkApp>();
  EXPECT_TRUE(m_app->InitInstance());
  QApplication::processEvents();
  return Frame();
}

int AppFixture::StoredLook() {
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  const QVariant value = profile.value(QStringLiteral("Workspace/ApplicationLook"));
  // toInt would turn a missing value into 0, so -1 keeps it apart from a stored 0.
  return value.isValid() ? value.toInt() : -1;
}

void AppFixture::ClearProfile() {
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  profile.clear();
  profile.sync();
}

QMenu* AppFixture::Popup(const QString& title) {
  for (QAction* item : Frame().menuBar()->actions()) {
    if (item->text() == title) {
      return item->menu();
    }
  }
  return nullptr;
}

bool WaitUntil(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

}  // namespace fenk::test
