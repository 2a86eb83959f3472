#include "ui/FenkDoc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "engine/AlbumRecord.h"
#include "engine/SavedPhoto.h"
#include "platform/Trace.h"

namespace fenk {
namespace {

// A photo a download is still writing: "name.tmp-PID-N" (see TemporaryNameFor). It is put in
// place under its own name once whole, and shows then.
bool IsFileBeingWritten(std::string_view name) {
  const size_t mark = name.rfind(".tmp-");
  if (mark == std::string_view::npos) {
    return false;
  }
  const std::string_view tail = name.substr(mark + 5);
  const size_t dash = tail.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(tail.substr(0, dash)) &&
         digits(tail.substr(dash + 1));
}

}  // namespace

bool CFenkDoc::IsImageFile(const QString& path) {
  // The same test the downloads make of a file they find in an album folder, so the view shows
  // exactly the photos a download counts as saved. Only a regular file is opened: a pipe could
  // keep the caller waiting for ever.
  const QByteArray local = QFile::encodeName(path);
  struct stat info {};
  return !path.isEmpty() && ::lstat(local.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
         WholeImageSize(local.toStdString()).has_value();
}

bool CFenkDoc::AddFile(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString name = slash >= 0 ? path.mid(slash + 1) : path;
  if (name.isEmpty() || !IsImageFile(path)) {
    return false;
  }
  std::lock_guard lock(m_csFiles);
  const bool listed = std::any_of(m_vectFileDesc.begin(), m_vectFileDesc.end(),
                                  [&name](const FileDesc& desc) { return desc.strName == name; });
  if (listed) {
    return false;
  }
  Trace("CFenkDoc::AddFile | m_vectFileDesc.push_back\n");
  m_vectFileDesc.push_back({name, path});
  return true;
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
  // Entries come in the file system's own order, each with its type, so what is no regular file
  // is passed over without a look; each regular file is judged by its first bytes. Hidden files
  // count like any other file; links are not followed.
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
    if (name == "." || name == ".." || IsFileBeingWritten(name)) {
      continue;
    }
    // Only regular files are opened: a pipe or a device could keep the scan waiting for ever.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular =
          ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    if (!regular) {
      continue;
    }
    const QString fileName = QFile::decodeName(entry->d_name);
    if (IsImageFile(prefix + fileName)) {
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
