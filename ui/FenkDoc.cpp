#include "ui/FenkDoc.h"

#include <QDirIterator>
#include <QFileInfo>
#include <array>

#include "platform/AsciiCase.h"
#include "platform/Trace.h"

namespace fenk {

bool CFenkDoc::IsImageFile(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot < 0) {
    return false;
  }
  const QStringView tail = QStringView(path).mid(dot + 1);
  const std::u16string_view extension(tail.utf16(), size_t(tail.size()));
  static constexpr std::array<std::u16string_view, 5> kExtensions = {u"jpg", u"bmp", u"png", u"gif",
                                                                     u"jpeg"};
  for (std::u16string_view accepted : kExtensions) {
    if (EqualIgnoringAsciiCase(extension, accepted)) {
      return true;
    }
  }
  return false;
}

void CFenkDoc::SelectFolder(const QString& folder) {
  {
    std::lock_guard lock(m_csFiles);
    Trace("CFenkDoc::SelectFolder | m_vectFileDesc.clear\n");
    m_vectFileDesc.clear();
  }
  if (folder.isEmpty()) {
    return;
  }
  // QDirIterator reports entries in the file system's own order; hidden and system entries
  // (broken links among them) count like any other file.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir()) {
      continue;
    }
    FileDesc desc{info.fileName(), folder + u'/' + info.fileName()};
    if (IsImageFile(desc.strPath)) {
      std::lock_guard lock(m_csFiles);
      Trace("CFenkDoc::SelectFolder | m_vectFileDesc.push_back\n");
      m_vectFileDesc.push_back(std::move(desc));
    }
  }
}

size_t CFenkDoc::FileCount() const {
  std::lock_guard lock(m_csFiles);
  return m_vectFileDesc.size();
}

std::optional<FileDesc> CFenkDoc::FileAt(size_t index) const {
  std::lock_guard lock(m_csFiles);
  if (index >= m_vectFileDesc.size()) {
    return std::nullopt;
  }
  return m_vectFileDesc[index];
}

std::vector<FileDesc> CFenkDoc::Files() const {
  std::lock_guard lock(m_csFiles);
  return m_vectFileDesc;
}

}  // namespace fenk
