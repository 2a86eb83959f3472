// The settings of how the site is asked: "下载原图" on the album page, the cookies file and the
// user agent on the connection page, shown and stored as a user sets them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "catalogue/ProgramSettings.h"
#include "ui/OptionPropertySheet.h"
#include "ui/SiteAccessFields.h"

namespace fenk {
namespace {

class SiteAccessSettingsTest : public testing::Test {
 protected:
  void Open() {
    m_sheet = std::make_unique<COptionProertySheet>(m_settings);
    m_sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
  }
  CSiteAccessFields& Fields() {
    EXPECT_TRUE(m_sheet->SetActivePage(1));
    return m_sheet->ConnectionPage().SiteAccess();
  }

  ProgramSettings m_settings;
  std::unique_ptr<COptionProertySheet> m_sheet;
};

TEST_F(SiteAccessSettingsTest, TheStoredValuesAreShownAndWhatTheUserSetsIsStoredOnOk) {
  m_settings.RawPhotos = false;
  m_settings.CookieFile = u"/home/u/cookies.txt";
  Open();
  QCheckBox& raw = m_sheet->AlbumPage().RawBox();
  EXPECT_EQ(raw.text(), QString::fromUtf8("下载原图"));
  EXPECT_FALSE(raw.isChecked());
  raw.click();
  EXPECT_TRUE(m_sheet->AlbumPage().IsModified());

  CSiteAccessFields& fields = Fields();
  EXPECT_EQ(fields.CookiesEdit().text(), "/home/u/cookies.txt");
  EXPECT_EQ(fields.UserAgentEdit().text(), "");  // the default one, shown as the placeholder
  EXPECT_FALSE(fields.UserAgentEdit().placeholderText().isEmpty());
  fields.SetFileChooser([](QWidget*, const QString&, const QString& start) {
    EXPECT_EQ(start, "/home/u/cookies.txt");
    return QString("/tmp/other cookies.txt");
  });
  fields.findChild<QPushButton*>()->click();
  // Pasted with a line break: stored as one line, so it can add no header.
  fields.UserAgentEdit().setText("Agent/2.0\nX-Extra: 1");
  m_sheet->OkButton().click();
  EXPECT_TRUE(m_settings.RawPhotos);
  EXPECT_EQ(m_settings.CookieFile, u"/tmp/other cookies.txt");
  EXPECT_EQ(m_settings.UserAgent, u"Agent/2.0 X-Extra: 1");
}

TEST_F(SiteAccessSettingsTest, CancelKeepsTheStoredValues) {
  m_settings.RawPhotos = true;
  m_settings.UserAgent = u"Mine/1";
  Open();
  EXPECT_TRUE(m_sheet->AlbumPage().RawBox().isChecked());
  m_sheet->AlbumPage().RawBox().click();
  Fields().CookiesEdit().setText("/x");
  m_sheet->CancelButton().click();
  EXPECT_TRUE(m_settings.RawPhotos);
  EXPECT_EQ(m_settings.CookieFile, u"");
  EXPECT_EQ(m_settings.UserAgent, u"Mine/1");
}

}  // namespace
}  // namespace fenk
