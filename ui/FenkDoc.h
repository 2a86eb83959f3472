// The album document: the photo files of the folder the thumbnail view shows.
#pragma once

#include <QString>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace fenk {

// One photo file of the shown album.
struct FileDesc {
  QString strName;  // file name without folder: the caption under the thumbnail
  QString strPath;  // folder + "/" + name: the file that is decoded and opened

  friend bool operator==(const FileDesc&, const FileDesc&) = default;
};

// Owned by the view's owner and handed to the view; it must outlive the view. The list is
// written by `SelectFolder` on the view's loader thread and read by the loader and by the
// window thread, every access under `m_csFiles`.
class CFenkDoc {
 public:
  CFenkDoc() = default;
  CFenkDoc(const CFenkDoc&) = delete;
  CFenkDoc& operator=(const CFenkDoc&) = delete;

  // Replaces the list with the photos found directly in `folder`: in album order when the
  // folder holds its album's record, the other photos after them in the order the directory
  // listing gives them. Directories are skipped; a missing or unreadable folder leaves the list
  // empty.
  void SelectFolder(const QString& folder);

  // Appends the photo at `path` (a file of the folder listed last) unless the list has it
  // already or it is no photo. True when it was appended. Window thread, never while a scan
  // runs: the list then stays the scan's list with photos added at its end.
  bool AddFile(const QString& path);

  // True when `path` is a regular file that holds a photo as the downloads save them (JPEG,
  // PNG, GIF or WebP, told by its first bytes, whatever its name says). Links are not followed.
  static bool IsImageFile(const QString& path);

  // Readers: each call takes the lock once and copies what it returns.
  size_t FileCount() const;
  std::optional<FileDesc> FileAt(size_t index) const;
  std::vector<FileDesc> Files() const;

  // The lock and the list, for a reader that needs several steps under one lock.
  std::mutex& Lock() const { return m_csFiles; }
  const std::vector<FileDesc>& FilesLocked() const { return m_vectFileDesc; }

 private:
  // Appends the image files of `folder` (not its subfolders) in the file system's order.
  static void ListImageFiles(const QString& folder, std::vector<FileDesc>& files);
  static void PutInAlbumOrder(const QString& folder, std::vector<FileDesc>& files);

  mutable std::mutex m_csFiles;
  std::vector<FileDesc> m_vectFileDesc;
};

}  // namespace fenk
