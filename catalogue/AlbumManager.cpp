#include "catalogue/AlbumManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "catalogue/Base64.h"
#include "catalogue/CatalogueFormat.h"
#include "catalogue/PasswordProtection.h"
#include "platform/AsciiCase.h"
#include "platform/DiskFull.h"
#include "platform/FileLock.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/TemporaryFiles.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"
#include "platform/UserFolders.h"

namespace fenk {
namespace {

std::string CataloguePath(const std::u16string& folder) {
  return Utf16ToUtf8(folder) + "/" + Utf16ToUtf8(kCatalogueFileName);
}

std::u16string Decimal(size_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// The albums' count as the file gives it: keys at or past it are left from older saves. A count
// that is no plain number, negative or past the 32-bit range (2147483648 reads as negative)
// would hide every album: all name keys present count then.
int32_t AlbumCount(const ProfileFile& file) {
  const std::u16string text = file.GetString(kGlobalSection, kAlbumCountKey, kMaxPathLength);
  int64_t count = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9' || count > INT32_MAX) {
      return INT32_MAX;
    }
    count = count * 10 + (c - u'0');
  }
  return text.empty() || count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

std::string SystemReason(int error) {
  return error != 0 ? std::error_code(error, std::generic_category()).message()
                    : std::string("the file could not be replaced");
}

// The settings' values as the file holds them, to tell whether another process changed them.
std::u16string SettingsText(const ProfileFile& file) {
  std::u16string text;
  const std::pair<const char16_t*, const char16_t*> keys[] = {
      {kGlobalSection, kBase64FlagKey},   {kGlobalSection, kStorageFolderKey},
      {kProxySection, kProxyFlagKey},     {kProxySection, kProxyAddressKey},
      {kProxySection, kProxyPortKey},     {kProxySection, kProxyUserKey},
      {kProxySection, kProxyPasswordKey}, {kAppSection, kParallelKey},
      {kAppSection, kRawPhotosKey},       {kAppSection, kCookieFileKey},
      {kAppSection, kUserAgentKey}};
  for (const auto& [section, key] : keys) {
    text += file.GetString(section, key, kMaxPathLength);
    text += u'\n';
  }
  return text;
}

std::optional<CAlbumManager::FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return CAlbumManager::FileStamp{
      static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
      static_cast<int64_t>(info.st_size),
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool IsDirectory(const std::u16string& path) {
  struct stat info {};
  return !path.empty() && ::stat(Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Which albums' folders are there. A catalogue of thousands of albums asks the file system
// thousands of times, and each answer waits on the kernel: a few threads ask at once.
std::vector<char> FoldersPresent(const std::vector<AlbumInfo>& albums) {
  std::vector<char> present(albums.size());
  auto check = [&](size_t begin, size_t step) {
    for (size_t i = begin; i < albums.size(); i += step) {
      present[i] = IsDirectory(albums[i].Folder) ? 1 : 0;
    }
  };
  constexpr size_t kAlbumsPerThread = 512;
  const size_t threads = std::clamp<size_t>(
      std::min<size_t>(albums.size() / kAlbumsPerThread, std::thread::hardware_concurrency()), 1,
      4);
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(check, t, threads);
    } catch (const std::system_error&) {
      check(t, threads);  // no thread to be had: this one asks instead
    }
  }
  check(0, threads);
  for (std::thread& helper : helpers) {
    helper.join();
  }
  return present;
}

}  // namespace

CAlbumManager::CAlbumManager(ProgramSettings& settings) : m_settings(settings) {}

CAlbumManager::~CAlbumManager() = default;

std::optional<std::u16string> CAlbumManager::GetCatalogueFolder() {
  const std::optional<ProgramFolders> folders = FindProgramFolders();
  if (!folders) {
    return std::nullopt;
  }
  return Utf8ToUtf16(folders->catalogue);
}

bool CAlbumManager::MakeCatalogueFolder() {
  const std::optional<ProgramFolders> folders = FindProgramFolders();
  if (!folders) {
    return false;
  }
  // The key file of the proxy password lives there too: the folder is the user's alone.
  return !folders->madeOnFirstUse || MakeFolders(folders->catalogue, 0700);
}

bool CAlbumManager::MakeDefaultStorageFolder(const std::u16string& folder) const {
  if (!m_bMakeDefaultStorage || folder != m_strDefaultStorage) {
    return IsDirectory(folder);
  }
  return MakeFolders(Utf16ToUtf8(folder), 0777);
}

bool CAlbumManager::Load() {
  const std::optional<ProgramFolders> folders = FindProgramFolders();
  if (!folders) {
    return false;
  }
  const std::u16string folder = Utf8ToUtf16(folders->catalogue);
  m_strDefaultStorage = Utf8ToUtf16(folders->storage);
  m_bMakeDefaultStorage = folders->madeOnFirstUse;
  m_settings.StorageFolder = m_strDefaultStorage;
  m_changedNames.clear();
  // Catalogue saves cut short by a kill or a power cut leave their temporary files here.
  RemoveOrphanedTemporaryFiles(folders->catalogue);
  // So do proxy password keys being made, in the key's folder when it is another.
  if (const std::string key = PasswordKeyPath(); !key.empty()) {
    if (const std::string keyFolder = key.substr(0, key.rfind('/'));
        keyFolder != folders->catalogue) {
      RemoveOrphanedTemporaryFiles(keyFolder);
    }
  }
  ProfileFile file;
  const std::string path = CataloguePath(folder);
  m_lastSeen = StampOf(path);
  if (file.Read(path) != ProfileFile::ReadResult::Read) {
    m_savedSettings = m_settings;
    return false;
  }
  m_nStoredAlbumCount = file.GetInt(kGlobalSection, kAlbumCountKey, 0);
  m_bBase64Mode = file.GetInt(kGlobalSection, kBase64FlagKey, 0) == 1;
  std::vector<AlbumInfo> albums = ReadAlbums(file, m_bBase64Mode);
  const std::vector<char> present = FoldersPresent(albums);
  for (size_t i = 0; i < albums.size(); ++i) {
    if (present[i] != 0) {
      Keep(std::make_unique<AlbumInfo>(std::move(albums[i])));
    } else {
      m_vectAbsent.push_back(std::move(albums[i]));
    }
  }
  ReadProgramSettings(file, m_bBase64Mode, m_strDefaultStorage, m_settings);
  m_savedSettings = m_settings;
  m_strSettingsText = SettingsText(file);
  return true;
}

std::vector<AlbumInfo> CAlbumManager::ReadAlbums(const ProfileFile& file, bool base64Mode) {
  std::vector<AlbumInfo> albums;
  for (const auto& [index, stored] : NumberedValues(file.Entries(kGlobalSection), kAlbumNameStem,
                                                    AlbumCount(file), kMaxNameLength)) {
    if (!stored.empty()) {
      albums.push_back(ReadAlbum(file, stored, base64Mode));
    }
  }
  return albums;
}

AlbumInfo CAlbumManager::ReadAlbum(const ProfileFile& file, const std::u16string& storedName,
                                   bool base64Mode) {
  AlbumInfo album;
  if (base64Mode) {
    // A name that decodes to nothing usable keeps its key's text: blanked, it would be lost.
    std::optional<std::u16string> name = DecodeStoredText(storedName);
    const bool usable = name && !name->empty() && name->front() != u'\0';
    album.Name = usable ? std::move(*name) : storedName;
  } else {
    album.Name = storedName;
  }
  const std::vector<ProfileFile::Entry> entries = file.Entries(AlbumSectionName(storedName));
  const std::u16string folder = ValueOf(entries, kAlbumFolderKey, kMaxPathLength);
  if (base64Mode) {
    std::optional<std::u16string> decoded = DecodeStoredText(folder);
    if (!decoded) {
      return album;
    }
    album.Folder = std::move(*decoded);
  } else if (!folder.empty()) {
    album.Folder = folder;
  }
  const int32_t count = ProfileFile::IntOf(ValueOf(entries, kRefUrlCountKey, 1023), 0);
  for (auto& [index, address] : NumberedValues(entries, kRefUrlStem, count, kMaxPathLength)) {
    if (!address.empty()) {
      album.RefURLs.push_back(std::move(address));
    }
  }
  return album;
}

bool CAlbumManager::Save() {
  const std::unique_ptr<FileLock> lock = LockCatalogue();
  return lock != nullptr && Save(*lock);
}

std::unique_ptr<FileLock> CAlbumManager::LockCatalogue() {
  m_saveFailure.reset();
  const std::optional<ProgramFolders> folders = FindProgramFolders();
  if (!folders) {
    m_saveFailure = SaveFailure{kCatalogueFileName, u"the catalogue's folder is unknown"};
    return nullptr;
  }
  const std::string path = CataloguePath(Utf8ToUtf16(folders->catalogue));
  errno = 0;
  if (folders->madeOnFirstUse && !MakeFolders(folders->catalogue, 0700)) {
    m_saveFailure = SaveFailure{Utf8ToUtf16(path), Utf8ToUtf16(SystemReason(errno))};
    return nullptr;
  }
  auto lock = std::make_unique<FileLock>(path + ".lock", m_lockWait);
  switch (lock->GetState()) {
    case FileLock::State::Held:
    case FileLock::State::Unopened:
      return lock;
    case FileLock::State::NotRegular:
      // Something planted in the lock's place would let two saves run at once.
      Trace("CAlbumManager::LockCatalogue | the lock file is not a regular file\n");
      m_saveFailure = SaveFailure{Utf8ToUtf16(path + ".lock"), u"not a regular file"};
      return nullptr;
    case FileLock::State::Stopped:
      m_saveFailure = SaveFailure{Utf8ToUtf16(path), std::u16string(kStoppedWaitingReason)};
      return nullptr;
  }
  return nullptr;
}

bool CAlbumManager::Save(const FileLock& held) {
  (void)held;  // read, merge and write as one step among all processes that save this catalogue
  m_saveFailure.reset();
  const std::optional<ProgramFolders> folders = FindProgramFolders();
  if (!folders) {
    m_saveFailure = SaveFailure{kCatalogueFileName, u"the catalogue's folder is unknown"};
    return false;
  }
  const std::string path = CataloguePath(Utf8ToUtf16(folders->catalogue));
  ProfileFile file;
  const ProfileFile::ReadResult read = file.Read(path);
  // A catalogue that is there but cannot be read is not replaced by one without its albums.
  if (read == ProfileFile::ReadResult::Failed) {
    Trace("CAlbumManager::Save | the catalogue file cannot be read; not written\n");
    m_saveFailure = SaveFailure{Utf8ToUtf16(path), Utf8ToUtf16(SystemReason(errno))};
    return false;
  }
  const std::u16string settingsInFile = SettingsText(file);
  const bool fileBase64 = read == ProfileFile::ReadResult::Read
                              ? file.GetInt(kGlobalSection, kBase64FlagKey, 0) == 1
                              : m_bBase64Mode;
  // Without a file (never saved, or removed) every album this process knows is written.
  const std::vector<AlbumInfo> albums =
      read == ProfileFile::ReadResult::Read ? Merge(ReadAlbums(file, fileBase64)) : Everything();
  file.WriteString(kGlobalSection, kAlbumCountKey, Decimal(albums.size()));
  file.WriteString(kGlobalSection, kBase64FlagKey, m_bBase64Mode ? u"1" : u"0");
  // Settings another process changed since this one read them are kept, unless this process
  // changed them too: then the later save wins. Either way they are written in this program's
  // form (a readable password is stored protected).
  if (read == ProfileFile::ReadResult::Read && m_settings == m_savedSettings &&
      settingsInFile != m_strSettingsText) {
    ReadProgramSettings(file, fileBase64, Utf8ToUtf16(folders->storage), m_settings);
  }
  WriteProgramSettings(file, m_bBase64Mode, m_settings);
  for (size_t i = 0; i < albums.size(); ++i) {
    WriteAlbum(file, i, albums[i]);
  }
  errno = 0;
  if (!file.Write(path)) {
    const int error = errno;
    Trace("CAlbumManager::Save | writing the catalogue file failed; the old one stays\n");
    m_saveFailure =
        SaveFailure{Utf8ToUtf16(path), Utf8ToUtf16(SystemReason(error)), IsDiskFullError(error)};
    return false;
  }
  m_nStoredAlbumCount = static_cast<int32_t>(albums.size());
  m_changedNames.clear();
  m_removedNames.clear();
  m_savedSettings = m_settings;
  m_strSettingsText = SettingsText(file);
  m_lastSeen = StampOf(path);
  TakeIn(albums);
  return true;
}

std::vector<AlbumInfo> CAlbumManager::Merge(const std::vector<AlbumInfo>& inFile) const {
  std::vector<AlbumInfo> merged;
  merged.reserve(inFile.size() + m_changedNames.size());
  std::unordered_set<std::u16string> written;
  for (const AlbumInfo& album : inFile) {
    std::u16string key = AsciiLower(album.Name);
    if (!album.Name.empty() && written.contains(key)) {
      continue;  // one entry a name, as the catalogue keeps them
    }
    if (!album.Name.empty() && m_removedNames.contains(key)) {
      continue;  // removed here
    }
    const AlbumInfo* ours = m_changedNames.contains(key) ? FindByName(album.Name) : nullptr;
    merged.push_back(ours != nullptr ? *ours : album);
    written.insert(std::move(key));
  }
  for (const std::unique_ptr<AlbumInfo>& album : m_vectAlbums) {
    std::u16string key = AsciiLower(album->Name);
    if (m_changedNames.contains(key) && !written.contains(key)) {
      merged.push_back(*album);
      written.insert(std::move(key));
    }
  }
  return merged;
}

std::vector<const AlbumInfo*> CAlbumManager::Refresh() {
  std::vector<const AlbumInfo*> joined;
  const std::optional<std::u16string> folder = GetCatalogueFolder();
  ProfileFile file;
  if (!folder) {
    return joined;
  }
  // This process's own saves change the folder too: a file it wrote or read last holds
  // nothing new.
  const std::string path = CataloguePath(*folder);
  const std::optional<FileStamp> stamp = StampOf(path);
  if (stamp && stamp == m_lastSeen) {
    return joined;
  }
  if (file.Read(path) != ProfileFile::ReadResult::Read) {
    return joined;
  }
  m_lastSeen = stamp;
  const size_t before = m_vectAlbums.size();
  TakeIn(ReadAlbums(file, file.GetInt(kGlobalSection, kBase64FlagKey, 0) == 1));
  for (size_t i = before; i < m_vectAlbums.size(); ++i) {
    joined.push_back(m_vectAlbums[i].get());
  }
  return joined;
}

std::vector<AlbumInfo> CAlbumManager::Everything() const {
  std::vector<AlbumInfo> all;
  for (const std::unique_ptr<AlbumInfo>& album : m_vectAlbums) {
    all.push_back(*album);
  }
  all.insert(all.end(), m_vectAbsent.begin(), m_vectAbsent.end());
  return all;
}

void CAlbumManager::TakeIn(const std::vector<AlbumInfo>& written) {
  m_vectAbsent.clear();
  for (const AlbumInfo& album : written) {
    if (album.Name.empty() || FindByName(album.Name) != nullptr ||
        m_removedNames.contains(AsciiLower(album.Name))) {
      continue;
    }
    if (IsDirectory(album.Folder)) {
      Keep(std::make_unique<AlbumInfo>(album));
    } else {
      m_vectAbsent.push_back(album);
    }
  }
}

bool CAlbumManager::Remove(const AlbumInfo* album) {
  const auto held = std::find_if(m_vectAlbums.begin(), m_vectAlbums.end(),
                                 [album](const auto& kept) { return kept.get() == album; });
  if (album == nullptr || held == m_vectAlbums.end()) {
    return false;
  }
  const std::u16string key = AsciiLower(album->Name);
  std::erase_if(m_byName, [album](const auto& entry) { return entry.second == album; });
  std::erase_if(m_byAddress, [album](const auto& entry) { return entry.second == album; });
  m_changedNames.erase(key);
  m_removedNames.insert(key);
  m_vectAlbums.erase(held);
  return true;
}

void CAlbumManager::Keep(std::unique_ptr<AlbumInfo> album) {
  m_byName.try_emplace(AsciiLower(album->Name), album.get());
  IndexAddresses(*album);
  m_vectAlbums.push_back(std::move(album));
}

void CAlbumManager::IndexAddresses(AlbumInfo& album) {
  for (const std::u16string& address : album.RefURLs) {
    m_byAddress.try_emplace(AsciiLower(address), &album);
  }
}

AlbumInfo* CAlbumManager::FindByName(std::u16string_view name) const {
  const auto found = m_byName.find(AsciiLower(name));
  return found != m_byName.end() ? found->second : nullptr;
}

void CAlbumManager::Changed(const std::u16string& name) { m_changedNames.insert(AsciiLower(name)); }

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
  const auto found = m_byAddress.find(AsciiLower(address));
  return found != m_byAddress.end() ? found->second : nullptr;
}

bool CAlbumManager::ContainsName(const char16_t* name) const {
  return name != nullptr && FindByName(name) != nullptr;
}

void CAlbumManager::Add(std::unique_ptr<AlbumInfo> album) {
  if (album) {
    Changed(album->Name);
    Keep(std::move(album));
  }
}

AlbumInfo* CAlbumManager::RecordDownload(std::unique_ptr<AlbumInfo> album) {
  AlbumInfo* joined = nullptr;
  if (album && !album->Name.empty()) {
    if (AlbumInfo* known = FindByName(album->Name)) {
      // Downloaded again: its folder may be new, and a page it did not have joins the others.
      bool changed = false;
      if (!album->Folder.empty() && known->Folder != album->Folder) {
        known->Folder = album->Folder;
        changed = true;
      }
      for (std::u16string& page : album->RefURLs) {
        if (std::find(known->RefURLs.begin(), known->RefURLs.end(), page) == known->RefURLs.end()) {
          known->RefURLs.push_back(std::move(page));
          changed = true;
        }
      }
      if (changed) {
        IndexAddresses(*known);
        Changed(known->Name);
      }
    } else {
      joined = album.get();
      Add(std::move(album));
    }
  }
  // A save of a large catalogue takes a while (about 130 ms at 10,000 albums): an album that
  // brought nothing new for it, as most do when every album is checked for new photos, leaves
  // the file as it is.
  if (HasUnsavedChanges()) {
    Save();
  }
  return joined;
}

bool CAlbumManager::HasUnsavedChanges() const {
  if (!m_changedNames.empty() || !m_removedNames.empty() || m_saveFailure ||
      !(m_settings == m_savedSettings)) {
    return true;
  }
  // A file gone since (removed, or never written) is written again with what this process has.
  const std::optional<std::u16string> folder = GetCatalogueFolder();
  return folder && !StampOf(CataloguePath(*folder));
}

}  // namespace fenk
