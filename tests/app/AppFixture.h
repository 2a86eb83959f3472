// A started application in a program folder of its own, with a fresh profile.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/FenkApp.h"
#include "app/MainFrame.h"
#include "tests/support/QtPrinters.h"

class QAction;
class QMenu;

namespace fenk::test {

class AppFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the application; the window is shown at its default size.
  CMainFrame& Start();
  // Ends the application (the window and the document go).
  void Stop();
  CFenkApp& App() { return *m_app; }
  CMainFrame& Frame() { return *m_app->MainFrame(); }

  const std::string& Home() const { return m_home; }
  // The profile value of the look, or -1 when it is not written.
  static int StoredLook();
  static void ClearProfile();

  // The popup of the menu bar with this title, or null.
  QMenu* Popup(const QString& title);

 private:
  std::string m_home;
  std::string m_savedHome;
  std::unique_ptr<CFenkApp> m_app;
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000);

}  // namespace fenk::test
