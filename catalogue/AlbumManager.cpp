#include "catalogue/AlbumManager.h"

#include <filesystem>
#include <string_view>

#include "catalogue/Base64.h"
#include "catalogue/CatalogueFormat.h"
#include "platform/AsciiCase.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"

namespace fenk {
namespace {

std::string CataloguePath(const std::u16string& programFolder) {
  return Utf16ToUtf8(programFolder) + "/" + Utf16ToUtf8(kCatalogueFileName);
}

std::u16string Decimal(size_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

bool IsDirectory(const std::u16string& path) {
  std::error_code error;
  return !path.empty() &&
         std::filesystem::is_directory(std::filesystem::path(Utf16ToUtf8(path)), error);
}

}  // namespace

CAlbumManager::CAlbumManager(ProgramSettings& settings) : m_settings(settings) {}

CAlbumManager::~CAlbumManager() = default;

std::optional<std::u16string> CAlbumManager::GetProgramFolder() {
  const std::optional<std::string> folder = ProgramFolder();
  if (!folder) {
    return std::nullopt;
  }
  return Utf8ToUtf16(*folder);
}

bool CAlbumManager::Load() {
  const std::optional<std::u16string> folder = GetProgramFolder();
  if (!folder) {
    return false;
  }
  m_settings.StorageFolder = *folder;
  ProfileFile file;
  if (file.Read(CataloguePath(*folder)) != ProfileFile::ReadResult::Read) {
    return false;
  }
  m_nStoredAlbumCount = file.GetInt(kGlobalSection, kAlbumCountKey, 0);
  m_bBase64Mode = file.GetInt(kGlobalSection, kBase64FlagKey, 0) == 1;
  for (const size_t i :
       NumberedKeyIndices(file, kGlobalSection, kAlbumNameStem, m_nStoredAlbumCount)) {
    const std::u16string stored =
        file.GetString(kGlobalSection, NumberedKey(kAlbumNameStem, i), kMaxNameLength);
    if (stored.empty()) {
      continue;
    }
    std::unique_ptr<AlbumInfo> album = ReadAlbum(file, stored);
    if (IsDirectory(album->Folder)) {
      m_vectAlbums.push_back(std::move(album));
    }
  }
  ReadProgramSettings(file, m_bBase64Mode, *folder, m_settings);
  return true;
}

std::unique_ptr<AlbumInfo> CAlbumManager::ReadAlbum(const ProfileFile& file,
                                                    const std::u16string& storedName) const {
  auto album = std::make_unique<AlbumInfo>();
  if (m_bBase64Mode) {
    std::optional<std::u16string> name = DecodeStoredText(storedName);
    if (!name) {
      return album;
    }
    album->Name = std::move(*name);
  } else {
    album->Name = storedName;
  }
  const std::u16string section = AlbumSectionName(storedName);
  const std::u16string folder = file.GetString(section, kAlbumFolderKey, kMaxPathLength);
  if (m_bBase64Mode) {
    std::optional<std::u16string> decoded = DecodeStoredText(folder);
    if (!decoded) {
      return album;
    }
    album->Folder = std::move(*decoded);
  } else if (!folder.empty()) {
    album->Folder = folder;
  }
  for (const size_t j :
       NumberedKeyIndices(file, section, kRefUrlStem, file.GetInt(section, kRefUrlCountKey, 0))) {
    std::u16string address = file.GetString(section, NumberedKey(kRefUrlStem, j), kMaxPathLength);
    if (!address.empty()) {
      album->RefURLs.push_back(std::move(address));
    }
  }
  return album;
}

bool CAlbumManager::Save() {
  const std::optional<std::u16string> folder = GetProgramFolder();
  if (!folder) {
    return false;
  }
  const std::string path = CataloguePath(*folder);
  ProfileFile file;
  // A catalogue that is there but cannot be read is not replaced by one without its albums.
  if (file.Read(path) == ProfileFile::ReadResult::Failed) {
    Trace("CAlbumManager::Save | the catalogue file cannot be read; not written\n");
    return false;
  }
  file.WriteString(kGlobalSection, kAlbumCountKey, Decimal(m_vectAlbums.size()));
  file.WriteString(kGlobalSection, kBase64FlagKey, m_bBase64Mode ? u"1" : u"0");
  WriteProgramSettings(file, m_bBase64Mode, m_settings);
  for (size_t i = 0; i < m_vectAlbums.size(); ++i) {
    WriteAlbum(file, i, *m_vectAlbums[i]);
  }
  if (!file.Write(path)) {
    Trace("CAlbumManager::Save | writing the catalogue file failed; the old one stays\n");
    return false;
  }
  return true;
}

void CAlbumManager::WriteAlbum(ProfileFile& file, size_t index, const AlbumInfo& album) const {
  const std::u16string key = NumberedKey(kAlbumNameStem, index);
  const std::u16string_view name = NameThatFitsSection(album.Name, m_bBase64Mode);
  if (m_bBase64Mode && name.empty()) {
    // An empty value, not none: a name left under this index by an earlier save would
    // otherwise come back at the next load as a second copy of another album.
    file.WriteString(kGlobalSection, key, u"");
    return;
  }
  const std::u16string stored = EncodeValue(name, m_bBase64Mode);
  file.WriteString(kGlobalSection, key, stored);
  if (m_bBase64Mode && album.Folder.empty()) {
    return;
  }
  const std::u16string section = AlbumSectionName(stored);
  file.WriteString(section, kAlbumFolderKey, EncodeValue(album.Folder, m_bBase64Mode));
  file.WriteString(section, kRefUrlCountKey, Decimal(album.RefURLs.size()));
  for (size_t j = 0; j < album.RefURLs.size(); ++j) {
    file.WriteString(section, NumberedKey(kRefUrlStem, j), album.RefURLs[j]);
  }
}

AlbumInfo* CAlbumManager::FindByAddress(const char16_t* address) const {
  if (address == nullptr) {
    return nullptr;
  }
  const std::u16string_view wanted(address);
  for (const std::unique_ptr<AlbumInfo>& album : m_vectAlbums) {
    for (const std::u16string& url : album->RefURLs) {
      if (EqualIgnoringAsciiCase(url, wanted)) {
        return album.get();
      }
    }
  }
  return nullptr;
}

bool CAlbumManager::ContainsName(const char16_t* name) const {
  if (name == nullptr) {
    return false;
  }
  const std::u16string_view wanted(name);
  for (const std::unique_ptr<AlbumInfo>& album : m_vectAlbums) {
    if (EqualIgnoringAsciiCase(album->Name, wanted)) {
      return true;
    }
  }
  return false;
}

void CAlbumManager::Add(std::unique_ptr<AlbumInfo> album) {
  if (album) {
    m_vectAlbums.push_back(std::move(album));
  }
}

AlbumInfo* CAlbumManager::RecordDownload(std::unique_ptr<AlbumInfo> album) {
  AlbumInfo* joined = nullptr;
  if (album && !album->Name.empty() && !ContainsName(album->Name.c_str())) {
    joined = album.get();
    Add(std::move(album));
  }
  Save();
  return joined;
}

}  // namespace fenk
