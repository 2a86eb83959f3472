#include "catalogue/ProgramSettings.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "catalogue/Base64.h"
#include "catalogue/CatalogueFormat.h"
#include "catalogue/PasswordProtection.h"
#include "platform/ProfileFile.h"
#include "platform/SecretMemory.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

std::u16string Decimal(int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Any file-system entry will do, as for the Windows program; it need not be a folder.
bool EntryExists(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(path)), error);
}

std::u16string StoredStorageFolder(const ProfileFile& file, bool base64Mode,
                                   const std::u16string& defaultStorage) {
  const std::u16string stored = file.GetString(kGlobalSection, kStorageFolderKey, kMaxPathLength);
  std::u16string folder = stored;
  if (base64Mode) {
    const std::optional<std::u16string> decoded = DecodeStoredText(stored);
    if (!decoded) {
      return defaultStorage;
    }
    folder = *decoded;
  }
  return !folder.empty() && EntryExists(folder) ? folder : defaultStorage;
}

}  // namespace

ProgramSettings::~ProgramSettings() { WipeText(ProxyPassword); }

void ProgramSettings::SetProxyServer(uint16_t port, uint32_t address) {
  ProxyPort = port;
  ProxyAddress = address;
  std::string text = std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) +
                     "." + std::to_string((address >> 8) & 0xFF) + "." +
                     std::to_string(address & 0xFF);
  if (port != 0) {
    text += ":" + std::to_string(port);
  }
  ProxyServer.assign(text.begin(), text.end());
}

int ClampParallelDownloads(int64_t count) {
  return static_cast<int>(std::clamp<int64_t>(count, kMinParallelDownloads, kMaxParallelDownloads));
}

void ReadProgramSettings(const ProfileFile& file, bool base64Mode,
                         const std::u16string& defaultStorage, ProgramSettings& settings) {
  settings.StorageFolder = StoredStorageFolder(file, base64Mode, defaultStorage);
  settings.ProxyEnabled = file.GetInt(kProxySection, kProxyFlagKey, 0) > 0;
  const auto address = static_cast<uint32_t>(file.GetInt(kProxySection, kProxyAddressKey, 0));
  const auto port = static_cast<uint32_t>(file.GetInt(kProxySection, kProxyPortKey, 0));
  settings.SetProxyServer(static_cast<uint16_t>(port & 0xFFFF), address);
  if (std::u16string user = file.GetString(kProxySection, kProxyUserKey, kMaxPathLength);
      !user.empty()) {
    settings.ProxyUser = std::move(user);
  }
  // A value that does not decrypt is a password typed into the file, taken as it stands and
  // stored protected at the next save, unless it has the form of a protected one: that is kept
  // as it is, never protected a second time over.
  settings.UnreadablePassword.clear();
  settings.PasswordReadInClear = false;
  if (std::u16string stored = file.GetString(kProxySection, kProxyPasswordKey, kMaxPathLength);
      !stored.empty()) {
    if (std::optional<std::u16string> password = UnprotectPassword(stored)) {
      KeepOutOfCoreDumps();
      MoveSecret(settings.ProxyPassword, *password);
    } else if (LooksProtected(stored)) {
      WipeText(settings.ProxyPassword);
      settings.UnreadablePassword = std::move(stored);
    } else {
      KeepOutOfCoreDumps();
      MoveSecret(settings.ProxyPassword, stored);
      settings.PasswordReadInClear = true;
    }
  }
  settings.ParallelDownloads =
      ClampParallelDownloads(file.GetInt(kAppSection, kParallelKey, kDefaultParallelDownloads));
  settings.RawPhotos = file.GetInt(kAppSection, kRawPhotosKey, 0) > 0;
  settings.CookieFile = file.GetString(kAppSection, kCookieFileKey, kMaxPathLength);
  settings.UserAgent = file.GetString(kAppSection, kUserAgentKey, kMaxPathLength);
}

void WriteProgramSettings(ProfileFile& file, bool base64Mode, const ProgramSettings& settings) {
  if (!base64Mode || !settings.StorageFolder.empty()) {
    file.WriteString(kGlobalSection, kStorageFolderKey,
                     EncodeValue(settings.StorageFolder, base64Mode));
  }
  file.WriteString(kProxySection, kProxyFlagKey, settings.ProxyEnabled ? u"1" : u"0");
  file.WriteString(kProxySection, kProxyAddressKey,
                   Decimal(static_cast<int32_t>(settings.ProxyAddress)));
  file.WriteString(kProxySection, kProxyPortKey, Decimal(settings.ProxyPort));
  file.WriteString(kProxySection, kProxyUserKey, settings.ProxyUser);
  // Without a key to protect it with, a password typed in the program is not stored at all
  // rather than readable; one the user typed into the file in clear text stays as it was.
  std::u16string password;
  if (!settings.ProxyPassword.empty()) {
    password = ProtectPassword(settings.ProxyPassword)
                   .value_or(settings.PasswordReadInClear ? settings.ProxyPassword : u"");
  } else {
    password = settings.UnreadablePassword;
  }
  file.WriteString(kProxySection, kProxyPasswordKey, password);
  const int parallel = ClampParallelDownloads(settings.ParallelDownloads);
  if (parallel != kDefaultParallelDownloads || file.HasSection(kAppSection)) {
    file.WriteString(kAppSection, kParallelKey, Decimal(parallel));
  }
  // Like the parallel downloads: written once set, so files of users who never set them stay.
  const std::pair<const char16_t*, std::u16string> more[] = {
      {kRawPhotosKey, settings.RawPhotos ? u"1" : u""},
      {kCookieFileKey, settings.CookieFile},
      {kUserAgentKey, settings.UserAgent}};
  for (const auto& [key, value] : more) {
    if (!value.empty() || !file.GetString(kAppSection, key, kMaxPathLength).empty()) {
      file.WriteString(kAppSection, key, value.empty() && key == kRawPhotosKey ? u"0" : value);
    }
  }
}

}  // namespace fenk
