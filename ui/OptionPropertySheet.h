// The settings dialog: a bar of page icons on the left, the album page and the connection page,
// OK and Cancel. Pages read the settings when first shown; OK writes the pages that were shown
// into the settings record (the catalogue file follows at its next save); Cancel changes
// nothing.
#pragma once

#include <QDialog>

#include "ui/SettingPageAlbum.h"
#include "ui/SettingPageConnection.h"

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace fenk {

struct ProgramSettings;

// The class keeps the name it was given, spelling and all; see docs/naming.md.
class COptionProertySheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kNavigationWidth = 100;

  explicit COptionProertySheet(ProgramSettings& settings, QWidget* parent = nullptr);

  // Shows page `index` after the page being left has accepted its values; false (and the page
  // stays) when it has not.
  bool SetActivePage(int index);
  int GetActiveIndex() const { return m_nActive; }
  int GetPageCount() const { return 2; }
  CPropertyPage& GetPage(int index) const;

  // OK: the page shown must accept its values, then every page that was shown writes them.
  void OnOK();

  CSettingPageAlbum& AlbumPage() { return m_pageAlbum; }
  CSettingPageConnection& ConnectionPage() { return m_pageConnection; }
  QListWidget& NavigationBar() const { return *m_pNavigation; }
  QPushButton& OkButton() const { return *m_btnOk; }
  QPushButton& CancelButton() const { return *m_btnCancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnNavigationChanged(int row);

  CSettingPageAlbum m_pageAlbum;
  CSettingPageConnection m_pageConnection;
  QListWidget* m_pNavigation;
  QStackedWidget* m_pPages;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
  int m_nActive = 0;
};

}  // namespace fenk
