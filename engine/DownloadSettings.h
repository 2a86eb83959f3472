// What one download is given, and how the album driver takes it.
#pragma once

#include <string>

#include "catalogue/ProgramSettings.h"
#include "platform/SecretMemory.h"

namespace fenk {

class CqDoubanParser;

// Where albums go, how many transfers at once, the proxy, and how photos are fetched.
struct DownloadSettings {
  std::u16string storageFolder;
  int parallelDownloads = kDefaultParallelDownloads;
  bool useProxy = false;  // false: a direct connection
  std::u16string proxyServer;
  std::u16string proxyUser;
  std::u16string proxyPassword;
  bool fetchAll = false;      // fetch every photo again, also those the album folder has
  bool rawPhotos = false;     // the image hosts' original size first, the large one otherwise
  std::u16string cookieFile;  // a cookies file (Netscape format) read, never written; empty: none
  std::u16string userAgent;   // empty: the default one
  bool update = false;  // an album of the catalogue checked for new photos: its folder must exist

  DownloadSettings() = default;
  DownloadSettings(const DownloadSettings&) = default;
  DownloadSettings& operator=(const DownloadSettings&) = default;
  // The password goes with the settings that carried it.
  ~DownloadSettings() { WipeText(proxyPassword); }
};

// The stored settings as a download takes them.
DownloadSettings DownloadSettingsOf(const ProgramSettings& settings);

// Requests made under `a` go out as those made under `b`: the same proxy, cookies, user agent
// and transfers at once.
bool SameConnection(const DownloadSettings& a, const DownloadSettings& b);

// The driver takes `settings` for the albums from now on. A storage folder that does not exist
// leaves the one it had.
void ApplyDownloadSettings(CqDoubanParser& parser, const DownloadSettings& settings);
// Only how requests reach the site (cookies, user agent, proxy): for a parser that fetches the
// pages of a collection beside the album walk.
void ApplySiteAccess(CqDoubanParser& parser, const DownloadSettings& settings);

}  // namespace fenk
