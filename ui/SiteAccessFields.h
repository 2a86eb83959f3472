// The fields of the connection page that say how the site is asked, whatever the proxy: the
// cookies file of a signed-in browser ("Cookies 文件") and the user agent.
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace fenk {

struct ProgramSettings;

class CSiteAccessFields : public QWidget {
  Q_OBJECT

 public:
  static constexpr int IDC_EDIT_COOKIES = 1010;
  static constexpr int IDC_BUTTON_COOKIES = 1011;
  static constexpr int IDC_EDIT_USER_AGENT = 1012;

  // Lets the user pick a file; an empty result means none was picked.
  using FileChooser =
      std::function<QString(QWidget* owner, const QString& title, const QString& start)>;

  // Placed on `page` at `top` (dialog units), as wide as the page's proxy group.
  CSiteAccessFields(QWidget& page, int top, const std::function<void()>& modified);

  void Show(const ProgramSettings& settings);
  void Store(ProgramSettings& settings) const;
  // "浏览": the file chooser; a picked file goes into the cookies box.
  void OnBrowseCookies();

  QLineEdit& CookiesEdit() const { return *m_editCookies; }
  QLineEdit& UserAgentEdit() const { return *m_editUserAgent; }
  void SetFileChooser(FileChooser choose) { m_fnChooseFile = std::move(choose); }

 private:
  QLineEdit* m_editCookies;
  QPushButton* m_btnCookies;
  QLineEdit* m_editUserAgent;
  FileChooser m_fnChooseFile;
};

}  // namespace fenk
