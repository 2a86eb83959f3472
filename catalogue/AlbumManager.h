// The album catalogue: every album downloaded so far, in memory, and its file "Fenk.album",
// which also keeps the program settings. Where the file lives is platform/ProgramFolder's
// choice: the program folder of a build, the user's data folder of an installed program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalogue/AlbumInfo.h"
#include "catalogue/ProgramSettings.h"
#include "platform/FileLock.h"

namespace fenk {

class FileLock;
class ProfileFile;

// Why a save wrote nothing when the wait for another process's save was given up.
inline constexpr std::u16string_view kStoppedWaitingReason =
    u"stopped while another program saved the catalogue";

class CAlbumManager {
 public:
  // The settings are read and written with the catalogue; the caller keeps them alive.
  explicit CAlbumManager(ProgramSettings& settings);
  virtual ~CAlbumManager();
  CAlbumManager(const CAlbumManager&) = delete;
  CAlbumManager& operator=(const CAlbumManager&) = delete;

  // Reads the catalogue file: the albums whose folder still exists, the value encoding, the
  // settings. False when the catalogue's folder is unknown or there is no file (no albums then;
  // the settings keep their values except the storage folder, which becomes the default one).
  bool Load();

  // Writes the catalogue, replacing the file in one step, under an exclusive lock on
  // "Fenk.album.lock" that every process saving the catalogue takes. What is written is the file
  // as it is now, with what other processes wrote since this one read it, and this process's
  // own changes since its last load or save over it: albums added, the pages of an album
  // updated, the settings. Albums whose folder is missing stay in the file. Afterwards Albums()
  // also holds the albums other processes added whose folders exist. False when nothing was
  // written (no folder for it, a file that exists but cannot be read, a write that failed);
  // the changes are then kept for the next save.
  bool Save();
  // The same under a lock the caller holds already (LockCatalogue), so that what it decided
  // from the file (a name free, say) still holds when the file is written.
  bool Save(const FileLock& held);
  // Takes the lock every process saving the catalogue takes, waiting as SetLockWait says. Null
  // when no save can follow (no folder for the catalogue, a lock file that is not a regular
  // file, a wait given up); LastSaveFailure() then says why.
  std::unique_ptr<FileLock> LockCatalogue();
  // How a save bears the wait while another process saves: the front end says so after a
  // second, and gives it up when the user stops.
  void SetLockWait(LockWait wait) { m_lockWait = std::move(wait); }
  // Why the last save wrote nothing: the file and the system's reason. None after a save that
  // wrote.
  struct SaveFailure {
    std::u16string file;
    std::u16string reason;
    bool diskFull = false;  // the disk (or the user's quota) had no room for the file
  };
  const std::optional<SaveFailure>& LastSaveFailure() const { return m_saveFailure; }

  // Reads the file again and takes in the albums other processes added since: those whose
  // folder exists join Albums() (given back, in file order), the others AbsentAlbums(). The
  // file this process loaded or saved last is not read again.
  std::vector<const AlbumInfo*> Refresh();

  // The first album, in catalogue order, with a reference address equal to `address` (ASCII
  // letters compared without regard to case); null for a null address or no match.
  AlbumInfo* FindByAddress(const char16_t* address) const;

  // Whether some album has the name `name` under the same comparison; false for null.
  bool ContainsName(const char16_t* name) const;
  // The album of that name under the same comparison, or null.
  const AlbumInfo* Named(std::u16string_view name) const { return FindByName(name); }

  // Appends the album and takes it over; it stays at its address until the manager goes. The
  // next save writes it.
  void Add(std::unique_ptr<AlbumInfo> album);

  // The end of a download that found photos, as both front ends record it: the album joins the
  // catalogue when it has a name that is not there yet; an album downloaded again adds no second
  // entry but takes the folder and the new pages of this download (each page listed once). The
  // catalogue is saved when that changed it or anything else is still to be written; an album
  // downloaded again with the same folder and pages leaves the file untouched. Gives the album
  // when it joined (the catalogue keeps it), else null (the record is released).
  AlbumInfo* RecordDownload(std::unique_ptr<AlbumInfo> album);
  // Something this process changed is not in the file yet: an album added, changed or removed,
  // the settings, a save that failed, or a file that is not there.
  bool HasUnsavedChanges() const;

  // Takes the album out of the catalogue; its folder and photos stay. The album is destroyed:
  // whoever borrowed it lets go first. The next save leaves it out of the file, also when
  // another process wrote the file since. False for an album the catalogue does not hold.
  bool Remove(const AlbumInfo* album);

  const std::vector<std::unique_ptr<AlbumInfo>>& Albums() const { return m_vectAlbums; }
  // Albums of the file whose folder is missing (an unplugged disk, a renamed folder): never
  // erased by a save, not among Albums().
  const std::vector<AlbumInfo>& AbsentAlbums() const { return m_vectAbsent; }

  // The value encoding of the file: true (Base64) until Load reads the file's flag. The owner
  // sets it to true again right after Load, so every catalogue written is in Base64 mode.
  bool Base64Mode() const { return m_bBase64Mode; }
  void SetBase64Mode(bool base64Mode) { m_bBase64Mode = base64Mode; }

  // The folder of the catalogue as wide text; the catalogue is that folder + "/Fenk.album".
  static std::optional<std::u16string> GetCatalogueFolder();
  // Makes the catalogue's folder when it is the user's data folder and not there yet (a save
  // makes it too). False when that fails.
  static bool MakeCatalogueFolder();

  // The storage folder of a user who chose none, as the last Load found it.
  const std::u16string& DefaultStorageFolder() const { return m_strDefaultStorage; }
  // An installed program's default storage folder (the pictures folder's "Fenk") is made by the
  // first download that goes there: nothing when `folder` is another or exists. False when it
  // is missing afterwards.
  bool MakeDefaultStorageFolder(const std::u16string& folder) const;

 public:
  // Which file a path named when it was looked at: a save puts a new file in place.
  struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };

 private:
  // Every album of the file in key order, whether its folder exists or not.
  static std::vector<AlbumInfo> ReadAlbums(const ProfileFile& file, bool base64Mode);
  static AlbumInfo ReadAlbum(const ProfileFile& file, const std::u16string& storedName,
                             bool base64Mode);
  void WriteAlbum(ProfileFile& file, size_t index, const AlbumInfo& album) const;
  AlbumInfo* FindByName(std::u16string_view name) const;
  // The album was added or changed here: the next save writes this process's copy.
  void Changed(const std::u16string& name);
  // Takes the album into the list and the look-ups by name and by address.
  void Keep(std::unique_ptr<AlbumInfo> album);
  void IndexAddresses(AlbumInfo& album);
  // The albums of the file joined with this process's changes, in the file's order.
  std::vector<AlbumInfo> Merge(const std::vector<AlbumInfo>& inFile) const;
  // Every album this process knows, for a catalogue file that is not there.
  std::vector<AlbumInfo> Everything() const;
  // After a save: albums the file had that this process did not are taken in.
  void TakeIn(const std::vector<AlbumInfo>& written);

  ProgramSettings& m_settings;
  LockWait m_lockWait;
  ProgramSettings m_savedSettings;   // as last loaded or saved
  std::u16string m_strSettingsText;  // the file's settings values then
  std::optional<SaveFailure> m_saveFailure;
  std::optional<FileStamp> m_lastSeen;  // the catalogue file as this process last read or wrote it
  std::vector<std::unique_ptr<AlbumInfo>> m_vectAlbums;
  std::vector<AlbumInfo> m_vectAbsent;
  // Names are keys in ASCII lower case: look-ups ignore ASCII letter case, as the catalogue
  // compares names and addresses. The first album of a name or an address wins.
  std::unordered_set<std::u16string> m_changedNames;
  // Names removed here since the last save: the file's copies are not taken back in.
  std::unordered_set<std::u16string> m_removedNames;
  std::unordered_map<std::u16string, AlbumInfo*> m_byName;
  std::unordered_map<std::u16string, AlbumInfo*> m_byAddress;
  int32_t m_nStoredAlbumCount = 0;
  bool m_bBase64Mode = true;
  std::u16string m_strDefaultStorage;
  bool m_bMakeDefaultStorage = false;
};

}  // namespace fenk
