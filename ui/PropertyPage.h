// One page of a property sheet. The sheet initialises a page the first time it is shown; a page
// never shown has done nothing and its OK handling does not run.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace fenk {

class CPropertyPage : public QWidget {
  Q_OBJECT

 public:
  explicit CPropertyPage(const QString& title, QWidget* parent = nullptr);

  const QString& Title() const { return m_strTitle; }
  bool IsInitialized() const { return m_bInitialized; }
  // Runs OnInitDialog once, the first time the page is shown.
  void EnsureInitialized();

  // The page is being left (another page or OK): false keeps it open.
  virtual bool OnKillActive() { return true; }
  // OK was pressed; runs only on pages that were initialised.
  virtual void OnOK() {}

  void SetModified(bool modified = true) { m_bModified = modified; }
  bool IsModified() const { return m_bModified; }

 protected:
  virtual void OnInitDialog() {}

 private:
  QString m_strTitle;
  bool m_bInitialized = false;
  bool m_bModified = false;
};

}  // namespace fenk
