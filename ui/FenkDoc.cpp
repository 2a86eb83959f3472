#include "ui/FenkDoc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <string_view>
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
  std::vector<FileDesc> found;
  ListImageFiles(folder, found);
  PutInAlbumOrder(folder, found);
  for (FileDesc& desc : found) {
    std::lock_guard lock(m_csFiles);
    Trace("CFenkDoc::SelectFolder | m_vectFileDesc.push_back\n");
    m_vectFileDesc.push_back(std::move(desc));
  }
}

void CFenkDoc::ListImageFiles(const QString& folder, std::vector<FileDesc>& files) {
  // Entries come in the file system's own order, each with its type, so an album of ten
  // thousand photos is listed without a stat each; only links and entries of unknown type are
  // looked at. Hidden entries, and links that lead nowhere, count like any other file.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const QString prefix = folder + u'/';
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") {
      continue;
    }
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      isDir = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    if (isDir) {
      continue;
    }
    QString fileName = QFile::decodeName(entry->d_name);
    if (IsImageFile(fileName)) {
      files.push_back({fileName, prefix + fileName});
    }
  }
  ::closedir(dir);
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
