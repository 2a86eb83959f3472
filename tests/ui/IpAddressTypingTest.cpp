// The proxy address box of the settings dialog, typed into and pasted into with key events as a
// user does: whatever the fields held before, the address typed is the address stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <ostream>
#include <string>

#include "catalogue/ProgramSettings.h"
#include "tests/support/QtPrinters.h"
#include "ui/IpAddressEdit.h"
#include "ui/OptionPropertySheet.h"
#include "ui/SettingPageConnection.h"

namespace fenk {
namespace {

// How the typing starts: a click at the end of the first field's text, or Tab into it (which
// selects what it holds).
enum class Entry { ClickAtEnd, TabIn };

struct TypingCase {
  uint32_t before;  // the address the settings held
  Entry entry;
  std::string typed;
  const char* shown;
  uint32_t stored;
};

void PrintTo(const TypingCase& c, std::ostream* out) {
  *out << (c.entry == Entry::TabIn ? "Tab in, type " : "click, type ") << c.typed;
}

class IpAddressBoxTest : public testing::Test {
 protected:
  // The settings dialog on its connection page with the proxy switched on, as a user finds it.
  CIpAddressEdit& OpenAddressBox(uint32_t before) {
    m_settings.ProxyEnabled = false;
    m_settings.SetProxyServer(8080, before);
    m_sheet = std::make_unique<COptionProertySheet>(m_settings);
    m_sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
    EXPECT_TRUE(m_sheet->SetActivePage(1));
    m_sheet->ConnectionPage().UseProxyButton().click();
    return m_sheet->ConnectionPage().AddressControl();
  }

  static void Enter(CIpAddressEdit& box, Entry entry) {
    QLineEdit& first = box.Field(0);
    if (entry == Entry::TabIn) {
      first.setFocus(Qt::TabFocusReason);
    } else {
      first.setFocus(Qt::MouseFocusReason);
      first.deselect();
      first.setCursorPosition(first.text().size());
    }
  }

  // Every key goes where the focus has got to, as from a keyboard.
  static void Type(const std::string& keys) {
    for (const char c : keys) {
      QTest::keyClick(QApplication::focusWidget(), c);
    }
  }

  uint32_t StoredAddress() {
    m_sheet->OkButton().click();
    return m_settings.ProxyAddress;
  }

  ProgramSettings m_settings;
  std::unique_ptr<COptionProertySheet> m_sheet;
};

class IpAddressTypingTest : public IpAddressBoxTest,
                            public testing::WithParamInterface<TypingCase> {};

TEST_P(IpAddressTypingTest, TheAddressTypedIsTheAddressStored) {
  const TypingCase& c = GetParam();
  CIpAddressEdit& box = OpenAddressBox(c.before);
  Enter(box, c.entry);
  Type(c.typed);
  EXPECT_EQ(box.Text(), c.shown) << "typed: " << c.typed;
  EXPECT_EQ(StoredAddress(), c.stored) << "typed: " << c.typed;
}

INSTANTIATE_TEST_SUITE_P(
    Typing, IpAddressTypingTest,
    testing::Values(
        // Over the "0.0.0.0" a first start shows: each zero gives way to the digit typed.
        TypingCase{0, Entry::ClickAtEnd, "127.0.0.1", "127.0.0.1", 0x7F000001u},
        TypingCase{0, Entry::ClickAtEnd, "192.168.1.10", "192.168.1.10", 0xC0A8010Au},
        TypingCase{0, Entry::TabIn, "127.0.0.1", "127.0.0.1", 0x7F000001u},
        TypingCase{0, Entry::TabIn, "192.168.1.10", "192.168.1.10", 0xC0A8010Au},
        // The dot after a full field confirms its move; short fields move on at the dot.
        TypingCase{0, Entry::TabIn, "10.0.2557", "10.0.255.7", 0x0A00FF07u},
        TypingCase{0, Entry::TabIn, "255.255.255.255", "255.255.255.255", 0xFFFFFFFFu},
        TypingCase{0, Entry::TabIn, "1.2.3.4", "1.2.3.4", 0x01020304u},
        // Over an address stored before, selected by Tab.
        TypingCase{0xC0A80114u, Entry::TabIn, "10.1.1.1", "10.1.1.1", 0x0A010101u}),
    // Names from the case itself: the same in every process, so a run can ask for one by name.
    [](const testing::TestParamInfo<TypingCase>& info) {
      std::string name = std::to_string(info.index) +
                         (info.param.entry == Entry::TabIn ? "_TabIn_" : "_ClickAtEnd_");
      for (const char c : info.param.typed) {
        name += c == '.' ? '_' : c;
      }
      return name;
    });

TEST_F(IpAddressBoxTest, AnAddressPastedIntoAnyFieldIsSpreadOverTheFields) {
  const struct {
    const char* clipboard;
    int field;
    const char* shown;
    uint32_t stored;
  } cases[] = {
      {"192.168.1.10", 0, "192.168.1.10", 0xC0A8010Au},
      {"  127.0.0.1\n", 0, "127.0.0.1", 0x7F000001u},  // as copied from a terminal
      {"5.6", 2, "0.0.5.6", 0x00000506u},              // the fields from the one pasted into
  };
  for (const auto& c : cases) {
    CIpAddressEdit& box = OpenAddressBox(0);
    QLineEdit& field = box.Field(c.field);
    field.setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(box.Text(), c.shown) << c.clipboard;
    EXPECT_EQ(StoredAddress(), c.stored) << c.clipboard;
  }
}

TEST_F(IpAddressBoxTest, TextThatIsNoAddressIsRefusedAndLosesNothing) {
  CIpAddressEdit& box = OpenAddressBox(0x7F000001u);
  QLineEdit& field = box.Field(0);
  field.setFocus(Qt::TabFocusReason);
  QApplication::clipboard()->setText(QStringLiteral("proxy.example.org"));
  QTest::keySequence(&field, QKeySequence::Paste);
  Type("x");
  EXPECT_EQ(box.Text(), "127.0.0.1");
  EXPECT_EQ(StoredAddress(), 0x7F000001u);
}

}  // namespace
}  // namespace fenk
