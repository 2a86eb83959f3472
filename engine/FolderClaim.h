// An album's name and folder are chosen as one step among every Fenk process: under the lock
// the catalogue is saved under, the catalogue file is read, the name is chosen, the folder made
// and marked with a record of the album, and the album joins the catalogue, before the lock is
// let go. Two processes that start albums of one title at once so never take one folder: the
// second finds the first in the catalogue and takes "title (ID)". An album is listed from its
// first page on, so a run killed halfway leaves it listed (its record says it never ended).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "engine/AlbumKind.h"
#include "platform/FileLock.h"

namespace fenk {

class FolderClaim {
 public:
  // Waits for the catalogue's lock as `wait` says, then reads the catalogue file.
  explicit FolderClaim(const LockWait& wait);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // The wait was given up (a stop): nothing is to be made.
  bool Stopped() const { return m_lock == nullptr && m_bStopped; }

  // Whether the catalogue has an album called `name` (ASCII letter case aside) that is not the
  // album of `address`: none of its pages has that album's number.
  bool NameTaken(std::u16string_view name, std::u16string_view address) const;

  // The folder is the album's: it gets a record naming the album when it has none, and with
  // `listed` the album joins the catalogue (an album listed already stays as it is).
  void Take(const std::u16string& name, const std::u16string& folder, std::u16string_view address,
            AlbumKind kind, bool listed);

 private:
  ProgramSettings m_settings;  // the catalogue's own: a save keeps what the file has
  CAlbumManager m_catalogue{m_settings};
  std::unique_ptr<FileLock> m_lock;
  bool m_bStopped = false;
};

}  // namespace fenk
