// The album page of the settings dialog: the folder the albums are stored in, how many photos
// of an album are downloaded at once, and whether photos come in their original size.
#pragma once

#include <QString>
#include <functional>

#include "ui/PropertyPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace fenk {

struct ProgramSettings;

class CSettingPageAlbum : public CPropertyPage {
  Q_OBJECT

 public:
  static constexpr int IDC_EDIT_FOLDER = 1002;
  static constexpr int IDC_BUTTON_CHANGE = 1003;
  static constexpr int IDC_SPIN_PARALLEL = 1004;
  static constexpr int IDC_CHECK_RAW = 1005;

  // Lets the user pick an existing folder; an empty result means none was picked.
  using FolderChooser =
      std::function<QString(QWidget* owner, const QString& title, const QString& start)>;

  explicit CSettingPageAlbum(ProgramSettings& settings, QWidget* parent = nullptr);

  // "更改": the folder chooser; a picked folder becomes the chosen folder.
  void OnChangeFolder();
  void OnOK() override;

  const QString& ChosenFolder() const { return m_strFolder; }
  QLineEdit& FolderEdit() const { return *m_editFolder; }
  QPushButton& ChangeButton() const { return *m_btnChange; }
  QSpinBox& ParallelBox() const { return *m_spinParallel; }
  QCheckBox& RawBox() const { return *m_checkRaw; }
  void SetFolderChooser(FolderChooser choose) { m_fnChooseFolder = std::move(choose); }

 protected:
  void OnInitDialog() override;

 private:
  ProgramSettings& m_settings;
  QString m_strFolder;
  QLineEdit* m_editFolder;
  QPushButton* m_btnChange;
  QSpinBox* m_spinParallel;
  QCheckBox* m_checkRaw;
  FolderChooser m_fnChooseFolder;
};

}  // namespace fenk
