/*
 * Shows the storage folder, the number of parallel downloads and the original-size choice, and
 * writes them back to the shared settings on OK. OnInitDialog fills the controls from the
 * settings. From then on the picked folder lives in m_strFolder, while the count and the check
 * stay in their controls. This page changes the settings only in OnOK, so closing without it
 * leaves the stored values as they were.
 */
#include "ui/SettingPageAlbum.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "catalogue/ProgramSettings.h"
#include "ui/DialogUnits.h"
#include "ui/PaneIds.h"

namespace fenk {
namespace {

QString ChooseFolder(QWidget* owner, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

}  // namespace

CSettingPageAlbum::CSettingPageAlbum(ProgramSettings& settings, QWidget* parent)
    : CPropertyPage(QString::fromUtf8("相册"), parent),
      m_settings(settings),
      m_editFolder(new QLineEdit(this)),
      m_btnChange(new QPushButton(QString::fromUtf8("更改"), this)),
      m_spinParallel(new QSpinBox(this)),
      m_checkRaw(new QCheckBox(QString::fromUtf8("下载原图"), this)),
      m_fnChooseFolder(ChooseFolder) {
  const DialogUnits du(*this);
  setFixedSize(du.Size(295, 136));
  PlaceLabel(*this, QString::fromUtf8("相册存放目录"), du.Rect(7, 9, 49, 8));
  m_editFolder->setObjectName(ControlObjectName(IDC_EDIT_FOLDER));
  m_editFolder->setGeometry(du.Rect(7, 22, 244, 12));
  m_btnChange->setObjectName(ControlObjectName(IDC_BUTTON_CHANGE));
  m_btnChange->setGeometry(du.Rect(255, 22, 33, 12));
  connect(m_btnChange, &QPushButton::clicked, this, &CSettingPageAlbum::OnChangeFolder);
  PlaceLabel(*this, QString::fromUtf8("同时下载数"), du.Rect(7, 45, 49, 8));
  m_spinParallel->setObjectName(ControlObjectName(IDC_SPIN_PARALLEL));
  m_spinParallel->setGeometry(du.Rect(60, 43, 36, 12));
  // Set before valueChanged is connected: if the range excludes the box's initial 0, setRange
  // moves the value, and that must not mark the page modified.
  m_spinParallel->setRange(kMinParallelDownloads, kMaxParallelDownloads);
  m_spinParallel->setToolTip(QString::fromUtf8("一个相册同时下载的图片数 (1 到 16)"));
  connect(m_spinParallel, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  m_checkRaw->setObjectName(ControlObjectName(IDC_CHECK_RAW));
  m_checkRaw->setGeometry(du.Rect(7, 62, 120, 10));
  m_checkRaw->setToolTip(
      QString::fromUtf8("图片按原始尺寸下载 (通常需要登录的 cookies); 得不到时下载大图"));
  connect(m_checkRaw, &QCheckBox::toggled, this, [this] { SetModified(); });
}

void CSettingPageAlbum::OnInitDialog() {
  // The box only shows the folder; "更改" is the way to change it.
  m_editFolder->setEnabled(false);
  m_strFolder = QString::fromStdU16String(m_settings.StorageFolder);
  m_editFolder->setText(m_strFolder);
  {
    // Showing the stored count is not a change by the user.
    const QSignalBlocker quiet(m_spinParallel);
    m_spinParallel->setValue(ClampParallelDownloads(m_settings.ParallelDownloads));
    const QSignalBlocker quietRaw(m_checkRaw);
    m_checkRaw->setChecked(m_settings.RawPhotos);
  }
}

void CSettingPageAlbum::OnChangeFolder() {
  // An unset chooser counts as nothing picked, since calling an empty std::function throws. The
  // chooser starts at m_strFolder, so a second pick begins where the first one ended.
  const QString picked =
      m_fnChooseFolder
          ? m_fnChooseFolder(this, QString::fromUtf8("请选择相册的存放路径"), m_strFolder)
          : QString();
  if (picked.isEmpty()) {
    return;
  }
  m_strFolder = picked;
  m_editFolder->setText(m_strFolder);
  SetModified();
}

void CSettingPageAlbum::OnOK() {
  // An empty folder is not stored, so a page that began without one and had none picked leaves
  // StorageFolder alone. The count needs no check, as the box's range already bounds it.
  if (!m_strFolder.isEmpty()) {
    m_settings.StorageFolder = m_strFolder.toStdU16String();
  }
  m_settings.ParallelDownloads = m_spinParallel->value();
  m_settings.RawPhotos = m_checkRaw->isChecked();
}

}  // namespace fenk
