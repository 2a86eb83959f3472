// The album catalogue: every album downloaded so far, in memory, and its file "Fenk.album" in
// the program folder, which also keeps the program settings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/AlbumInfo.h"
#include "catalogue/ProgramSettings.h"

namespace fenk {

class ProfileFile;

class CAlbumManager {
 public:
  // The settings are read and written with the catalogue; the caller keeps them alive.
  explicit CAlbumManager(ProgramSettings& settings);
  virtual ~CAlbumManager();
  CAlbumManager(const CAlbumManager&) = delete;
  CAlbumManager& operator=(const CAlbumManager&) = delete;

  // Reads the catalogue file: the albums whose folder still exists, the value encoding, the
  // settings. False when the program folder is unknown or there is no file (no albums then;
  // the settings keep their values except the storage folder, which becomes the program
  // folder).
  bool Load();

  // Writes the count, the mode, the settings and every album under its current position into
  // the file, replacing it in one step. False when nothing was written (no program folder, a
  // file that exists but cannot be read, a write that failed).
  bool Save();

  // The first album, in catalogue order, with a reference address equal to `address` (ASCII
  // letters compared without regard to case); null for a null address or no match.
  AlbumInfo* FindByAddress(const char16_t* address) const;

  // Whether some album has the name `name` under the same comparison; false for null.
  bool ContainsName(const char16_t* name) const;

  // Appends the album and takes it over; it stays at its address until the manager goes.
  void Add(std::unique_ptr<AlbumInfo> album);

  // The end of a download that found photos, as both front ends record it: the album joins the
  // catalogue when it has a name that is not there yet (downloading a known album again adds no
  // second entry), and the catalogue is saved either way. Gives the album when it joined (the
  // catalogue keeps it), else null (the record is released).
  AlbumInfo* RecordDownload(std::unique_ptr<AlbumInfo> album);

  const std::vector<std::unique_ptr<AlbumInfo>>& Albums() const { return m_vectAlbums; }

  // The value encoding of the file: true (Base64) until Load reads the file's flag. The owner
  // sets it to true again right after Load, so every catalogue written is in Base64 mode.
  bool Base64Mode() const { return m_bBase64Mode; }
  void SetBase64Mode(bool base64Mode) { m_bBase64Mode = base64Mode; }

  // The program folder as wide text; the catalogue is that folder + "/Fenk.album".
  static std::optional<std::u16string> GetProgramFolder();

 private:
  std::unique_ptr<AlbumInfo> ReadAlbum(const ProfileFile& file,
                                       const std::u16string& storedName) const;
  void WriteAlbum(ProfileFile& file, size_t index, const AlbumInfo& album) const;

  ProgramSettings& m_settings;
  std::vector<std::unique_ptr<AlbumInfo>> m_vectAlbums;
  int32_t m_nStoredAlbumCount = 0;
  bool m_bBase64Mode = true;
};

}  // namespace fenk
