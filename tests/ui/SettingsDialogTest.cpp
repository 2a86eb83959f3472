// The settings dialog, driven as a user would: which pages change what, the proxy controls'
// enabling, the port check and its messages, and Cancel.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "platform/SecretMemory.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "ui/IpAddressEdit.h"
#include "ui/OptionPropertySheet.h"

namespace fenk {
namespace {

// 192.168.1.20:3128 with a user, switched off.
ProgramSettings StoredSettings() {
  ProgramSettings settings;
  settings.StorageFolder = u"/photos/albums";
  settings.ProxyEnabled = false;
  // The port comes first, then the address with its first octet in the highest byte: 0xC0 is 192,
  // 0xA8 is 168, 0x01 is 1 and 0x14 is 20.
  settings.SetProxyServer(3128, 0xC0A80114u);
  settings.ProxyUser = u"alice";
  settings.ProxyPassword = u"s3cret";
  settings.ParallelDownloads = 6;
  return settings;
}

// Compares field by field so that a failure shows which setting differs. A setting added to
// ProgramSettings has to be added here too, or the tests for Cancel and Escape will not notice
// when it changes.
void ExpectSame(const ProgramSettings& a, const ProgramSettings& b) {
  EXPECT_EQ(a.StorageFolder, b.StorageFolder);
  EXPECT_EQ(a.ProxyEnabled, b.ProxyEnabled);
  EXPECT_EQ(a.ProxyAddress, b.ProxyAddress);
  EXPECT_EQ(a.ProxyPort, b.ProxyPort);
  EXPECT_EQ(a.ProxyServer, b.ProxyServer);
  EXPECT_EQ(a.ProxyUser, b.ProxyUser);
  EXPECT_EQ(a.ProxyPassword, b.ProxyPassword);
  EXPECT_EQ(a.ParallelDownloads, b.ParallelDownloads);
}

// Holds a shown sheet over a known set of settings, with the folder chooser and the message box
// replaced by functions that answer from, or write to, the fixture's members. The sheet writes its
// results into m_settings on OK, so m_settings is declared first and outlives the sheet.
class SettingsDialogTest : public testing::Test {
 protected:
  // Some tests call this again inside a loop to start each case afresh. The messages, the settings
  // and the sheet are renewed; m_picked and the chooser's recorded title and start folder keep
  // their values.
  void SetUp() override {
    m_messages.clear();
    m_settings = StoredSettings();
    m_sheet = std::make_unique<COptionProertySheet>(m_settings);
    // m_picked is read when the chooser runs, so a test may set it after SetUp. Left empty, it
    // plays a chooser closed without a choice.
    m_sheet->AlbumPage().SetFolderChooser(
        [this](QWidget*, const QString& title, const QString& start) {
          m_chooserTitle = title;
          m_chooserStart = start;
          return m_picked;
        });
    m_sheet->ConnectionPage().SetMessageBox(
        [this](QWidget*, const QString& text) { m_messages << text; });
    m_sheet->show();
    // Focus can be checked and keys sent reliably only once the window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
  }

  // The connection page is not initialized until it is opened, so tests come through here before
  // they touch its controls.
  CSettingPageConnection& OpenConnectionPage() {
    EXPECT_TRUE(m_sheet->SetActivePage(1));
    return m_sheet->ConnectionPage();
  }
  void PressOk() { m_sheet->OkButton().click(); }
  // A dialog's result is Rejected until it is accepted, so an OK that was refused reads as false
  // here; the visibility check adds that the sheet has really closed.
  bool Accepted() const { return m_sheet->result() == QDialog::Accepted && !m_sheet->isVisible(); }

  ProgramSettings m_settings;
  std::unique_ptr<COptionProertySheet> m_sheet;
  QString m_picked;
  QString m_chooserTitle;
  QString m_chooserStart;
  QStringList m_messages;
};

TEST_F(SettingsDialogTest, TheSheetShowsTwoPagesWithIconsAndOnlyOkAndCancel) {
  EXPECT_EQ(m_sheet->windowTitle(), "设置");
  QListWidget& bar = m_sheet->NavigationBar();
  EXPECT_EQ(bar.width(), 100);
  ASSERT_EQ(bar.count(), 2);
  EXPECT_EQ(bar.item(0)->text(), "相册");
  EXPECT_EQ(bar.item(1)->text(), "网络");
  EXPECT_FALSE(bar.item(0)->icon().isNull());
  EXPECT_FALSE(bar.item(1)->icon().isNull());
  const auto* box = m_sheet->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->buttons().size(), 2);
  EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
  // A page is initialized when it is first shown, not when the sheet is built.
  // OkWithoutOpeningTheConnectionPageKeepsTheProxy relies on this.
  EXPECT_TRUE(m_sheet->AlbumPage().IsInitialized());
  EXPECT_FALSE(m_sheet->ConnectionPage().IsInitialized());
}

TEST_F(SettingsDialogTest, TheAlbumPageShowsTheFolderInABoxThatCannotBeEdited) {
  CSettingPageAlbum& page = m_sheet->AlbumPage();
  EXPECT_FALSE(page.FolderEdit().isEnabled());
  EXPECT_EQ(page.FolderEdit().text(), "/photos/albums");
  EXPECT_EQ(page.ChosenFolder(), "/photos/albums");
  EXPECT_EQ(page.ChangeButton().text(), "更改");
}

TEST_F(SettingsDialogTest, APickedFolderIsStoredOnOk) {
  m_picked = "/media/disk/豆瓣";
  m_sheet->AlbumPage().ChangeButton().click();
  EXPECT_EQ(m_chooserTitle, "请选择相册的存放路径");
  EXPECT_EQ(m_sheet->AlbumPage().FolderEdit().text(), "/media/disk/豆瓣");
  EXPECT_TRUE(m_sheet->AlbumPage().IsModified());
  EXPECT_EQ(m_settings.StorageFolder, u"/photos/albums");  // nothing before OK
  PressOk();
  EXPECT_TRUE(Accepted());
  EXPECT_EQ(m_settings.StorageFolder, u"/media/disk/豆瓣");
}

TEST_F(SettingsDialogTest, ACancelledChooserChangesNothing) {
  m_picked.clear();
  m_sheet->AlbumPage().ChangeButton().click();
  EXPECT_EQ(m_sheet->AlbumPage().FolderEdit().text(), "/photos/albums");
  EXPECT_FALSE(m_sheet->AlbumPage().IsModified());
  PressOk();
  ExpectSame(m_settings, StoredSettings());
}

TEST_F(SettingsDialogTest, TheParallelDownloadsBoxShowsTheStoredCountAndStoresItsOwnOnOk) {
  QSpinBox& box = m_sheet->AlbumPage().ParallelBox();
  EXPECT_EQ(box.value(), 6);
  EXPECT_EQ(box.minimum(), 1);
  EXPECT_EQ(box.maximum(), 16);
  EXPECT_FALSE(m_sheet->AlbumPage().IsModified());  // showing the count is no change
  box.setValue(40);                                 // typed past the end: the box holds 16
  EXPECT_EQ(box.value(), 16);
  EXPECT_TRUE(m_sheet->AlbumPage().IsModified());
  EXPECT_EQ(m_settings.ParallelDownloads, 6);  // nothing before OK
  PressOk();
  EXPECT_TRUE(Accepted());
  EXPECT_EQ(m_settings.ParallelDownloads, 16);
  EXPECT_EQ(m_settings.StorageFolder, u"/photos/albums");
}

TEST_F(SettingsDialogTest, ACountOutsideTheRangeIsShownWithinIt) {
  m_settings.ParallelDownloads = 0;
  // The sheet from SetUp was built while the count was still 6, so a new one is made to read the
  // 0. It has no replacement chooser or message box, and nothing in this test calls for either.
  m_sheet = std::make_unique<COptionProertySheet>(m_settings);
  m_sheet->show();
  EXPECT_EQ(m_sheet->AlbumPage().ParallelBox().value(), 1);
  m_sheet->reject();
  EXPECT_EQ(m_settings.ParallelDownloads, 0);  // Cancel leaves even an odd value alone
}

TEST_F(SettingsDialogTest, OkWithoutOpeningTheConnectionPageKeepsTheProxy) {
  m_settings.ProxyEnabled = true;  // a page never shown does not even look at it
  PressOk();
  EXPECT_TRUE(Accepted());
  EXPECT_TRUE(m_settings.ProxyEnabled);
  // The proxy was switched on after the sheet was built, so the expected settings differ from the
  // stored ones in that flag alone.
  ProgramSettings expected = StoredSettings();
  expected.ProxyEnabled = true;
  ExpectSame(m_settings, expected);
}

TEST_F(SettingsDialogTest, AProxySwitchedOffShowsItsValuesInDisabledControls) {
  CSettingPageConnection& page = OpenConnectionPage();
  EXPECT_TRUE(page.NoProxyButton().isChecked());
  EXPECT_FALSE(page.UseProxyButton().isChecked());
  EXPECT_EQ(page.NoProxyButton().text(), "不使用代理");
  EXPECT_EQ(page.UseProxyButton().text(), "使用代理");
  EXPECT_EQ(page.AddressControl().Text(), "192.168.1.20");
  EXPECT_EQ(page.PortControl().text(), "3128");
  EXPECT_EQ(page.UserControl().text(), "alice");
  EXPECT_EQ(page.PasswordControl().text(), "s3cret");
  EXPECT_EQ(page.PasswordControl().echoMode(), QLineEdit::Password);
  // The casts give the list a single element type, as the controls are of different classes.
  for (QWidget* control :
       {static_cast<QWidget*>(&page.AddressControl()), static_cast<QWidget*>(&page.PortControl()),
        static_cast<QWidget*>(&page.UserControl()),
        static_cast<QWidget*>(&page.PasswordControl())}) {
    EXPECT_FALSE(control->isEnabled());
  }
  page.UseProxyButton().click();
  EXPECT_TRUE(page.AddressControl().isEnabled());
  EXPECT_TRUE(page.PasswordControl().isEnabled());
  page.NoProxyButton().click();
  EXPECT_FALSE(page.PortControl().isEnabled());
  // A click on either radio button checks the port too, but the stored 3128 is valid and so no
  // message appears.
  EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(SettingsDialogTest, UsingAProxyStoresTheServerText) {
  struct Case {
    const char* port;
    const char16_t* server;
  };
  for (const Case& c : {Case{"8080", u"10.0.0.1:8080"}, Case{"0", u"10.0.0.1"}}) {
    // An accepted sheet is closed, so each case needs a new one. The first pass replaces the sheet
    // the framework's own SetUp call has just made.
    SetUp();
    CSettingPageConnection& page = OpenConnectionPage();
    page.UseProxyButton().click();
    page.AddressControl().SetAddress(0x0A000001u);
    page.PortControl().setText(c.port);
    page.UserControl().clear();
    page.PasswordControl().setText("new");
    PressOk();
    EXPECT_TRUE(Accepted());
    EXPECT_TRUE(m_settings.ProxyEnabled);
    EXPECT_EQ(m_settings.ProxyServer, c.server);
    EXPECT_EQ(m_settings.ProxyAddress, 0x0A000001u);
    EXPECT_EQ(m_settings.ProxyUser, u"");  // taken also when empty
    EXPECT_EQ(m_settings.ProxyPassword, u"new");
  }
}

// A password typed into the dialog is held from OK on: the process is kept out of core dumps.
TEST_F(SettingsDialogTest, APasswordTakenOnOkKeepsTheProcessOutOfCoreDumps) {
  CSettingPageConnection& page = OpenConnectionPage();
  page.UseProxyButton().click();
  page.PortControl().setText("3128");
  page.PasswordControl().setText("typed");
  // The flag belongs to the whole process, and an earlier test that took a password may have
  // cleared it already. Setting it again makes the last check depend on this OK alone.
  ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as a process starts
  PressOk();
  EXPECT_TRUE(Accepted());
  EXPECT_EQ(m_settings.ProxyPassword, u"typed");
  EXPECT_TRUE(IsKeptOutOfCoreDumps());
}

TEST_F(SettingsDialogTest, SwitchingTheProxyOffKeepsItsStoredValues) {
  m_settings.ProxyEnabled = true;
  // Built again so that the page starts from a proxy that is switched on. The port stays at the
  // valid 3128, so the missing replacement message box is not needed.
  m_sheet = std::make_unique<COptionProertySheet>(m_settings);
  CSettingPageConnection& page = OpenConnectionPage();
  EXPECT_TRUE(page.UseProxyButton().isChecked());
  page.AddressControl().SetAddress(0x01020304u);
  page.UserControl().setText("bob");
  page.NoProxyButton().click();
  PressOk();
  ProgramSettings expected = StoredSettings();
  ExpectSame(m_settings, expected);
}

TEST_F(SettingsDialogTest, BlankOctetsCountAsZero) {
  CSettingPageConnection& page = OpenConnectionPage();
  page.UseProxyButton().click();
  page.AddressControl().ClearAddress();
  page.PortControl().setText("80");
  PressOk();
  EXPECT_TRUE(Accepted());
  EXPECT_TRUE(m_messages.isEmpty());
  ProgramSettings expected;
  // The expected text is built by the settings' own function from port 80 and address 0, so this
  // test does not depend on how a zero address is written.
  expected.SetProxyServer(80, 0);
  EXPECT_EQ(m_settings.ProxyAddress, 0u);
  EXPECT_EQ(m_settings.ProxyServer, expected.ProxyServer);
}

TEST_F(SettingsDialogTest, ABadPortIsRefusedWithItsMessageAndBlocksOkAndLeaving) {
  struct Case {
    const char* port;
    const char* message;
  };
  // 65536 is one past the highest port, and the long run of nines does not fit even a 64-bit
  // integer; both get the range message. An empty box gets the other one.
  const Case cases[] = {{"65536", "Enter an integer between 0 and 65535."},
                        {"99999999999999999999999", "Enter an integer between 0 and 65535."},
                        {"", "Enter a positive integer."}};
  for (const Case& c : cases) {
    SetUp();
    CSettingPageConnection& page = OpenConnectionPage();
    page.UseProxyButton().click();
    page.PortControl().setText(c.port);
    page.UserControl().setText("carol");
    PressOk();
    EXPECT_FALSE(Accepted()) << c.port;
    EXPECT_EQ(m_messages, QStringList({c.message})) << c.port;
    EXPECT_EQ(QApplication::focusWidget(), &page.PortControl()) << c.port;
    // The page takes its values in order, the proxy choice, then the port, then the user, and
    // stops at the first one that is refused. The members therefore show how far it got.
    EXPECT_EQ(page.m_nProxyChoice, 1);            // taken before the port
    EXPECT_EQ(page.m_strUser, QString("alice"));  // not taken after it
    // Nor can the album page be reached, by the bar or otherwise.
    m_sheet->NavigationBar().setCurrentRow(0);
    // The bar's row is put back as well, so that the bar and the visible page still agree.
    EXPECT_EQ(m_sheet->GetActiveIndex(), 1);
    EXPECT_EQ(m_sheet->NavigationBar().currentRow(), 1);
    // Trying to leave checks the port again, which adds a second message to the one from OK.
    EXPECT_EQ(m_messages.size(), 2);
    // Corrected, it goes through.
    page.PortControl().setText("65535");
    // "carol" is still in its box although it was not taken before, so correcting the port is
    // enough for it to be stored now.
    PressOk();
    EXPECT_TRUE(Accepted()) << c.port;
    EXPECT_EQ(m_settings.ProxyServer, u"192.168.1.20:65535");
    EXPECT_EQ(m_settings.ProxyUser, u"carol");
  }
}

TEST_F(SettingsDialogTest, ARadioButtonWithABadPortWarnsAndStillSwitchesTheControls) {
  CSettingPageConnection& page = OpenConnectionPage();
  page.UseProxyButton().click();
  page.PortControl().setText("70000");
  page.NoProxyButton().click();
  // Exactly one message: the first click found the stored 3128 and passed, and only the second met
  // 70000. The warning does not undo the switch.
  EXPECT_EQ(m_messages, QStringList({"Enter an integer between 0 and 65535."}));
  EXPECT_FALSE(page.PortControl().isEnabled());
}

TEST_F(SettingsDialogTest, ThePortTakesDigitsOnly) {
  CSettingPageConnection& page = OpenConnectionPage();
  page.UseProxyButton().click();
  page.PortControl().clear();
  // The letter, the dash and the space are dropped as they are typed, which leaves 8, 0, 8 and 0.
  QTest::keyClicks(&page.PortControl(), "8a0-8 0");
  EXPECT_EQ(page.PortControl().text(), "8080");
}

TEST_F(SettingsDialogTest, CancelChangesNothing) {
  m_picked = "/elsewhere";
  m_sheet->AlbumPage().ChangeButton().click();
  // Opening the second page leaves the first one with a picked folder not yet stored; changing
  // pages must not store it either.
  CSettingPageConnection& page = OpenConnectionPage();
  page.UseProxyButton().click();
  // 1 is a valid port, so it is Cancel alone that keeps these values out of the settings.
  page.PortControl().setText("1");
  m_sheet->CancelButton().click();
  EXPECT_EQ(m_sheet->result(), QDialog::Rejected);
  ExpectSame(m_settings, StoredSettings());
}

TEST_F(SettingsDialogTest, EscapeChangesNothing) {
  m_picked = "/elsewhere";
  m_sheet->AlbumPage().ChangeButton().click();
  // Only the album page has been opened here, so this covers Escape with a change pending on the
  // first page.
  QTest::keyClick(m_sheet.get(), Qt::Key_Escape);
  EXPECT_EQ(m_sheet->result(), QDialog::Rejected);
  ExpectSame(m_settings, StoredSettings());
}

TEST(SettingsFileTest, TheFileOnDiskChangesOnlyAtTheNextCatalogueSave) {
  const std::string home = test::MakeTempDir("program");
  // Copied into a string, because the pointer from getenv may no longer be valid after the setenv
  // that follows.
  const std::string saved = std::getenv("FENK_HOME");
  ::setenv("FENK_HOME", home.c_str(), 1);
  ProgramSettings settings;
  // The manager and the sheet below work on the same settings object, which is how a change
  // accepted in the dialog reaches the file at the next Save.
  CAlbumManager manager(settings);
  manager.Load();
  ASSERT_TRUE(manager.Save());
  const std::string before = test::ReadFile(home + "/Fenk.album");
  {
    COptionProertySheet sheet(settings);
    sheet.AlbumPage().SetFolderChooser(
        [](QWidget*, const QString&, const QString&) { return QStringLiteral("/somewhere/else"); });
    sheet.AlbumPage().ChangeButton().click();
    sheet.SetActivePage(1);
    sheet.ConnectionPage().UseProxyButton().click();
    sheet.OkButton().click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
  }
  EXPECT_EQ(settings.StorageFolder, u"/somewhere/else");
  EXPECT_TRUE(settings.ProxyEnabled);
  // OK has changed the settings in memory only; the file still holds the bytes of the first Save.
  EXPECT_EQ(test::ReadFile(home + "/Fenk.album"), before);
  ASSERT_TRUE(manager.Save());
  EXPECT_NE(test::ReadFile(home + "/Fenk.album"), before);
  ::setenv("FENK_HOME", saved.c_str(), 1);
}

TEST(IpAddressEditTest, OctetsPackFirstOctetHighAndClampAt255) {
  CIpAddressEdit edit;
  edit.SetAddress(0xC0A80114u);
  EXPECT_EQ(edit.Text(), "192.168.1.20");
  EXPECT_EQ(edit.GetAddress(), 0xC0A80114u);
  // 999 counts as 255, so the second octet turns from 0xA8 into 0xFF and the others stay as they
  // were.
  edit.Field(1).setText("999");
  EXPECT_EQ(edit.GetAddress(), 0xC0FF0114u);
  // A blank field counts as 0: the third octet goes from 0x01 to 0x00.
  edit.Field(2).clear();
  EXPECT_EQ(edit.GetAddress(), 0xC0FF0014u);
  edit.ClearAddress();
  EXPECT_EQ(edit.Text(), "...");
  EXPECT_EQ(edit.GetAddress(), 0u);
  edit.SetAddress(0);
  EXPECT_EQ(edit.Text(), "0.0.0.0");
}

TEST(IpAddressEditTest, TypingMovesFromFieldToField) {
  CIpAddressEdit edit;
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
  edit.ClearAddress();
  edit.Field(0).setFocus();
  // A typed dot moves on to the next field, and so does a third digit: after "255" the 7 lands in
  // the last field with no dot between them.
  for (const char c : std::string("10.0.2557")) {
    QTest::keyClick(QApplication::focusWidget(), c);  // wherever the typing has got to
  }
  EXPECT_EQ(edit.Text(), "10.0.255.7");
  EXPECT_EQ(edit.GetAddress(), 0x0A00FF07u);
  edit.Field(0).setText("300");
  // Setting the text from code does not raise editingFinished, so the signal is sent by hand. Its
  // handler writes the limited value back into the field, whereas GetAddress limits only the
  // number it returns.
  emit edit.Field(0).editingFinished();
  EXPECT_EQ(edit.Field(0).text(), "255");
}

}  // namespace
}  // namespace fenk
