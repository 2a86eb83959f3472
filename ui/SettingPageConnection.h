// The connection page of the settings dialog: a direct connection or an HTTP proxy with its
// address, port, user name and password.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "ui/PropertyPage.h"

class QLineEdit;
class QRadioButton;

namespace fenk {

class CIpAddressEdit;
class CSiteAccessFields;
struct ProgramSettings;

class CSettingPageConnection : public CPropertyPage {
  Q_OBJECT

 public:
  static constexpr int IDC_RADIO_NO_PROXY = 1004;
  static constexpr int IDC_RADIO_USE_PROXY = 1005;
  static constexpr int IDC_PROXY_ADDRESS = 1006;
  static constexpr int IDC_PROXY_PORT = 1007;
  static constexpr int IDC_PROXY_PASSWORD = 1008;
  static constexpr int IDC_PROXY_USER = 1009;

  // Shows a warning of the value checks; tests replace it to read the text.
  using MessageBoxFn = std::function<void(QWidget* owner, const QString& text)>;

  explicit CSettingPageConnection(ProgramSettings& settings, QWidget* parent = nullptr);
  // Empties the password box and wipes the password field.
  ~CSettingPageConnection() override;

  // Moves the values between the fields and the controls. Taking them from the controls checks
  // the port; on a bad port the warning is shown, the port box gets the focus and false is
  // returned, with the proxy choice taken but not the user name and password.
  bool UpdateData(bool saveAndValidate);

  bool OnKillActive() override { return UpdateData(true); }
  void OnOK() override;
  // The two radio buttons: take the values, then disable or enable the proxy controls.
  void OnRadioNoProxy();
  void OnRadioUseProxy();

  void SetMessageBox(MessageBoxFn show) { m_fnMessageBox = std::move(show); }

  QRadioButton& NoProxyButton() const { return *m_radioNoProxy; }
  QRadioButton& UseProxyButton() const { return *m_radioUseProxy; }
  CIpAddressEdit& AddressControl() const { return *m_ctrlAddress; }
  QLineEdit& PortControl() const { return *m_ctrlPort; }
  QLineEdit& UserControl() const { return *m_ctrlUser; }
  QLineEdit& PasswordControl() const { return *m_ctrlPassword; }
  CSiteAccessFields& SiteAccess() const { return *m_siteAccess; }

  // The fields: 0 no proxy, 1 use the proxy.
  int m_nProxyChoice = 0;
  uint32_t m_nPort = 0;
  QString m_strUser;
  QString m_strPassword;

 protected:
  void OnInitDialog() override;

 private:
  void EnableProxyControls(bool enable);
  bool TakePort();

  ProgramSettings& m_settings;
  QRadioButton* m_radioNoProxy;
  QRadioButton* m_radioUseProxy;
  CIpAddressEdit* m_ctrlAddress;
  QLineEdit* m_ctrlPort;
  QLineEdit* m_ctrlUser;
  QLineEdit* m_ctrlPassword;
  MessageBoxFn m_fnMessageBox;
  CSiteAccessFields* m_siteAccess;  // the cookies file and the user agent, below the proxy
};

}  // namespace fenk
