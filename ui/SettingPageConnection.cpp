/*
 * Edits the choice between a direct connection and a proxy, keeping the port, user name and
 * password in fields between the settings and the controls. OnInitDialog loads the fields and
 * UpdateData(false) shows them; UpdateData(true) takes them back, checking the port through
 * TakePort. The address has no field and goes straight between its control and the settings, and
 * the cookies file and user agent are left to CSiteAccessFields. This page writes to the settings
 * only in OnOK.
 */
#include "ui/SettingPageConnection.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "catalogue/ProgramSettings.h"
#include "platform/SecretMemory.h"
#include "ui/DialogUnits.h"
#include "ui/IpAddressEdit.h"
#include "ui/PaneIds.h"
#include "ui/SiteAccessFields.h"

namespace fenk {
namespace {

constexpr uint32_t kPortMin = 0;
constexpr uint32_t kPortMax = 65535;

void ShowWarning(QWidget* owner, const QString& text) {
  QMessageBox::warning(owner, QStringLiteral("Fenk"), text);
}

QLineEdit* MakeEdit(QWidget& page, int id, const QRect& rect) {
  auto* edit = new QLineEdit(&page);
  edit->setObjectName(ControlObjectName(id));
  edit->setGeometry(rect);
  return edit;
}

// Wipes the characters of `text` where no other string shares them (a shared buffer would only
// be copied by writing to it), then empties it.
void WipeUnshared(QString& text) {
  // The whole capacity is wiped, not only size(), as characters of a longer earlier text may
  // remain past the end. A capacity of 16 characters means 32 bytes, since a QChar takes two.
  if (text.isDetached() && text.capacity() > 0) {
    WipeBytes(text.data(), static_cast<size_t>(text.capacity()) * sizeof(QChar));
  }
  text.clear();
}

}  // namespace

CSettingPageConnection::~CSettingPageConnection() {
  m_ctrlPassword->clear();  // lets go of the text this page's field shares with the box
  WipeUnshared(m_strPassword);
}

CSettingPageConnection::CSettingPageConnection(ProgramSettings& settings, QWidget* parent)
    : CPropertyPage(QString::fromUtf8("网络"), parent),
      m_settings(settings),
      m_fnMessageBox(ShowWarning) {
  const DialogUnits du(*this);
  setFixedSize(du.Size(289, 152));
  // The proxy frame below ends at 37 + 66 = 103 dialog units, so these fields start 9 units under
  // it; their height of 36 ends them at 148 of the page's 152.
  m_siteAccess = new CSiteAccessFields(*this, 112, [this] { SetModified(); });
  m_radioNoProxy = new QRadioButton(QString::fromUtf8("不使用代理"), this);
  m_radioNoProxy->setObjectName(ControlObjectName(IDC_RADIO_NO_PROXY));
  m_radioNoProxy->setGeometry(du.Rect(7, 7, 56, 10));
  m_radioUseProxy = new QRadioButton(QString::fromUtf8("使用代理"), this);
  m_radioUseProxy->setObjectName(ControlObjectName(IDC_RADIO_USE_PROXY));
  m_radioUseProxy->setGeometry(du.Rect(7, 21, 48, 10));
  // The buttons can grow to their size hint but not shrink, so a wide font does not cut off the
  // captions.
  for (QRadioButton* radio : {m_radioNoProxy, m_radioUseProxy}) {
    radio->resize(std::max(radio->width(), radio->sizeHint().width()),
                  std::max(radio->height(), radio->sizeHint().height()));
  }
  auto* choice = new QButtonGroup(this);
  choice->addButton(m_radioNoProxy, 0);
  choice->addButton(m_radioUseProxy, 1);

  auto* group = new QGroupBox(QString::fromUtf8("代理设置"), this);
  group->setGeometry(du.Rect(13, 37, 232, 66));
  // The frame is a sibling of the controls it surrounds, not their parent, so it goes to the
  // bottom of the stacking order to keep from covering them.
  group->lower();
  PlaceLabel(*this, QString::fromUtf8("服务器"), du.Rect(25, 55, 25, 8));
  m_ctrlAddress = new CIpAddressEdit(this);
  m_ctrlAddress->setObjectName(ControlObjectName(IDC_PROXY_ADDRESS));
  m_ctrlAddress->setGeometry(du.Rect(52, 53, 83, 13));
  PlaceLabel(*this, QString::fromUtf8("端口"), du.Rect(151, 55, 17, 8));
  m_ctrlPort = MakeEdit(*this, IDC_PROXY_PORT, du.Rect(171, 53, 49, 13));
  // Digits only, as a number box takes them.
  m_ctrlPort->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  PlaceLabel(*this, QString::fromUtf8("用户名"), du.Rect(25, 79, 25, 8));
  m_ctrlUser = MakeEdit(*this, IDC_PROXY_USER, du.Rect(52, 77, 83, 13));
  PlaceLabel(*this, QString::fromUtf8("密码"), du.Rect(151, 79, 17, 8));
  m_ctrlPassword = MakeEdit(*this, IDC_PROXY_PASSWORD, du.Rect(171, 77, 49, 13));
  m_ctrlPassword->setEchoMode(QLineEdit::Password);

  // Unlike toggled, clicked is not sent by setChecked, so showing the fields in UpdateData(false)
  // does not run these handlers, which would read half-filled controls.
  connect(m_radioNoProxy, &QRadioButton::clicked, this, &CSettingPageConnection::OnRadioNoProxy);
  connect(m_radioUseProxy, &QRadioButton::clicked, this, &CSettingPageConnection::OnRadioUseProxy);
}

void CSettingPageConnection::OnInitDialog() {
  m_nProxyChoice = m_settings.ProxyEnabled ? 1 : 0;
  EnableProxyControls(m_nProxyChoice == 1);
  m_ctrlAddress->SetAddress(m_settings.ProxyAddress);
  m_nPort = m_settings.ProxyPort;
  m_strUser = QString::fromStdU16String(m_settings.ProxyUser);
  m_strPassword = QString::fromStdU16String(m_settings.ProxyPassword);
  m_siteAccess->Show(m_settings);
  UpdateData(false);
}

void CSettingPageConnection::EnableProxyControls(bool enable) {
  // Only the enabled state changes: the controls keep their text, and UpdateData still reads them
  // while they are disabled.
  for (QWidget* control :
       {static_cast<QWidget*>(m_ctrlAddress), static_cast<QWidget*>(m_ctrlPort),
        static_cast<QWidget*>(m_ctrlUser), static_cast<QWidget*>(m_ctrlPassword)}) {
    control->setEnabled(enable);
  }
}

// Takes the port box into m_nPort, which keeps its last value when the text is refused. "8080"
// gives 8080 and "0" passes too; an empty box or "80a" brings the first warning, "70000" the
// second.
bool CSettingPageConnection::TakePort() {
  const QString text = m_ctrlPort->text().trimmed();
  bool digitsOnly = !text.isEmpty();
  // The validator restrains typing but not setText, so the digits are checked again here.
  for (QChar c : text) {
    digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  }
  QString warning;
  if (!digitsOnly) {
    warning = QStringLiteral("Enter a positive integer.");
  } else {
    bool fits = false;
    const qulonglong value = text.toULongLong(&fits);
    if (!fits || value < kPortMin || value > kPortMax) {
      // A number too long for any integer is out of range as well.
      warning = QStringLiteral("Enter an integer between %1 and %2.").arg(kPortMin).arg(kPortMax);
    } else {
      m_nPort = static_cast<uint32_t>(value);
    }
  }
  if (warning.isEmpty()) {
    return true;
  }
  if (m_fnMessageBox) {
    m_fnMessageBox(this, warning);
  }
  m_ctrlPort->setFocus();
  m_ctrlPort->selectAll();
  return false;
}

bool CSettingPageConnection::UpdateData(bool saveAndValidate) {
  if (!saveAndValidate) {
    m_radioNoProxy->setChecked(m_nProxyChoice == 0);
    m_radioUseProxy->setChecked(m_nProxyChoice == 1);
    m_ctrlPort->setText(QString::number(m_nPort));
    m_ctrlUser->setText(m_strUser);
    m_ctrlPassword->setText(m_strPassword);
    return true;
  }
  // The choice is -1 when neither button is checked; OnOK treats that as no proxy.
  m_nProxyChoice = m_radioUseProxy->isChecked() ? 1 : (m_radioNoProxy->isChecked() ? 0 : -1);
  if (!TakePort()) {
    return false;
  }
  m_strUser = m_ctrlUser->text();
  m_strPassword = m_ctrlPassword->text();
  return true;
}

void CSettingPageConnection::OnRadioNoProxy() {
  UpdateData(true);  // whatever the port check says, the proxy controls go off
  EnableProxyControls(false);
}

void CSettingPageConnection::OnRadioUseProxy() {
  UpdateData(true);
  EnableProxyControls(true);
}

void CSettingPageConnection::OnOK() {
  UpdateData(true);
  // Stored before the early return below, so these values are kept with the proxy off as well.
  m_siteAccess->Store(m_settings);
  if (m_nProxyChoice != 1) {
    // Off: the stored address, port and credentials stay for the next time it is on.
    m_settings.ProxyEnabled = false;
    return;
  }
  m_settings.ProxyEnabled = true;
  // TakePort lets at most 65535 through, the largest uint16_t, so a port it took is not cut by the
  // cast.
  m_settings.SetProxyServer(static_cast<uint16_t>(m_nPort), m_ctrlAddress->GetAddress());
  m_settings.ProxyUser = m_strUser.toStdU16String();
  std::u16string password = m_strPassword.toStdU16String();
  if (!password.empty()) {
    KeepOutOfCoreDumps();
  }
  // Compared before MoveSecret replaces the stored password; an unchanged password keeps its
  // PasswordReadInClear mark.
  if (password != m_settings.ProxyPassword) {
    m_settings.PasswordReadInClear = false;  // typed in the program, no longer the file's
  }
  MoveSecret(m_settings.ProxyPassword, password);
  if (!m_settings.ProxyPassword.empty()) {
    m_settings.UnreadablePassword.clear();  // a password typed anew takes the place of the old
  }
}

}  // namespace fenk
