#include "ui/FenkDoc.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine/AlbumRecord.h"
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
  std::vector<FileDesc> found;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir()) {
      continue;
    }
    FileDesc desc{info.fileName(), folder + u'/' + info.fileName()};
    if (IsImageFile(desc.strPath)) {
      found.push_back(std::move(desc));
    }
  }
  PutInAlbumOrder(folder, found);
  for (FileDesc& desc : found) {
    std::lock_guard lock(m_csFiles);
    Trace("CFenkDoc::SelectFolder | m_vectFileDesc.push_back\n");
    m_vectFileDesc.push_back(std::move(desc));
  }
}

void CFenkDoc::PutInAlbumOrder(const QString& folder, std::vector<FileDesc>& files) {
  const std::optional<AlbumRecord> record = LoadAlbumRecord(folder.toStdString());
  if (!record) {
    return;
  }
  std::unordered_map<std::string, size_t> place;
  for (size_t i = 0; i < record->photos.size(); ++i) {
    place.emplace(record->photos[i].file, i);
  }
  // Files the record does not know come after its photos, in the order they were found.
  auto placeOf = [&place, last = record->photos.size()](const FileDesc& desc) {
    const auto known = place.find(desc.strName.toStdString());
    return known != place.end() ? known->second : last;
  };
  std::stable_sort(files.begin(), files.end(), [&placeOf](const FileDesc& a, const FileDesc& b) {
    return placeOf(a) < placeOf(b);
  });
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
