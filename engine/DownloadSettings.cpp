/*
 * Copies the stored settings into those of one download and hands them to the parser.
 * ApplyDownloadSettings sets the storage and photo options, then leaves cookies, user agent and
 * proxy to ApplySiteAccess, which also serves alone.
 */
#include "engine/DownloadSettings.h"

#include "engine/DoubanParser.h"

namespace fenk {

DownloadSettings DownloadSettingsOf(const ProgramSettings& settings) {
  // `fetchAll` and `update` are not taken from the stored settings: they stay false until the
  // caller sets them.
  DownloadSettings download;
  download.storageFolder = settings.StorageFolder;
  download.parallelDownloads = settings.ParallelDownloads;
  download.useProxy = settings.ProxyEnabled;
  download.proxyServer = settings.ProxyServer;
  download.proxyUser = settings.ProxyUser;
  download.proxyPassword = settings.ProxyPassword;
  download.rawPhotos = settings.RawPhotos;
  download.cookieFile = settings.CookieFile;
  download.userAgent = settings.UserAgent;
  return download;
}

void ApplyDownloadSettings(CqDoubanParser& parser, const DownloadSettings& settings) {
  parser.SetStorageFolder(settings.storageFolder.c_str());
  parser.SetParallelDownloads(settings.parallelDownloads);
  parser.SetFetchAll(settings.fetchAll);
  parser.SetRawPhotos(settings.rawPhotos);
  ApplySiteAccess(parser, settings);
}

void ApplySiteAccess(CqDoubanParser& parser, const DownloadSettings& settings) {
  parser.SetCookieFile(settings.cookieFile);
  parser.SetUserAgent(settings.userAgent);
  if (settings.useProxy) {
    parser.SetProxy(settings.proxyServer.c_str(), settings.proxyUser.c_str(),
                    settings.proxyPassword.c_str());
  } else {
    // Without this, a parser used before with a proxy would keep it.
    parser.ClearProxy();
  }
}

bool SameConnection(const DownloadSettings& a, const DownloadSettings& b) {
  // Proxy texts count even when both sides have `useProxy` off, so differing unused servers still
  // compare as different.
  return a.parallelDownloads == b.parallelDownloads && a.useProxy == b.useProxy &&
         a.proxyServer == b.proxyServer && a.proxyUser == b.proxyUser &&
         a.proxyPassword == b.proxyPassword && a.cookieFile == b.cookieFile &&
         a.userAgent == b.userAgent;
}

}  // namespace fenk
