// The album driver: downloads one album page by page and reports every step.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/AlbumKind.h"
#include "platform/Event.h"
#include "platform/Notification.h"

namespace fenk {

class WinHttpClient;

class CqDoubanParser {
 public:
  CqDoubanParser();
  virtual ~CqDoubanParser();
  CqDoubanParser(const CqDoubanParser&) = delete;
  CqDoubanParser& operator=(const CqDoubanParser&) = delete;

  // Where notifications go; set once by the owner before the first download.
  void SetNotifyTarget(NotifyTargetPtr target);
  // Posts to the target; false (and the notification released) when there is none.
  bool Post(Notification notification) const;

  // Accepted only for a non-empty path that names an existing entry.
  bool SetStorageFolder(const char16_t* path);
  // Null arguments leave their member alone; the password is taken only with a user.
  void SetProxy(const char16_t* server, const char16_t* user, const char16_t* password);
  // A direct connection from the next page on; user and password stay stored.
  void ClearProxy() { m_strProxy.clear(); }

  // Photo entries handed to the per-photo step on this page, or -1 when the page failed.
  // `next` receives the next page's address, or stays empty.
  int ProcessPage(const char16_t* address, std::u16string& next);

  // The host of a narrow address: after the first "http://" or "https://" (or from the
  // start), up to the next "/". Fails without that "/" or when the host has `capacity` bytes
  // or more.
  static bool ExtractHost(std::string_view address, std::string& host, size_t capacity);

  // The request header block for every page and photo of a host.
  static std::u16string RequestHeaderBlock(std::string_view host);

  // Set by the worker's stop: the photo scan ends after the photo in flight.
  Event& CancelEvent() { return m_hCancelEvent; }

  // Ends transfers in flight at once. Only for an owner that cannot wait any longer (the window
  // going away); a user's stop waits for the photo in flight instead.
  void AbortTransfers() { m_bAbort.store(true); }
  void ClearAbort() { m_bAbort.store(false); }
  const std::atomic<bool>& AbortFlag() const { return m_bAbort; }

  // Photos of the current album that were not written; the walk reports them at its end.
  void BeginAlbum() { m_lFailedPhotos.store(0); }
  int32_t FailedPhotoCount() const { return m_lFailedPhotos.load(); }

  // Lets tests shorten time-outs of every client before it sends.
  void SetClientSetup(std::function<void(WinHttpClient&)> setup) {
    m_clientSetup = std::move(setup);
  }

  const std::u16string& StorageFolder() const { return m_strStorageFolder; }
  const std::u16string& Proxy() const { return m_strProxy; }
  const std::u16string& ProxyUser() const { return m_strProxyUser; }
  const std::u16string& ProxyPassword() const { return m_strProxyPassword; }

 private:
  int ProcessAlbumPage(std::u16string& next, std::string& page, AlbumKind kind,
                       const std::string& host, bool pageIsHttps);
  bool CreateAlbumFolder(std::u16string_view title, std::u16string& folder);
  void PhotoStep(const std::string& address, const std::u16string& folder);
  // Empty when the photo was written or not attempted; otherwise why it was not written.
  std::u16string DownloadPhoto(const std::string& address, const std::u16string& folder);
  bool FindNextPage(const std::string& host, std::u16string& next, std::string_view page,
                    bool pageIsHttps);
  void PostLogLine(std::string_view narrow);
  void PostLogLine(std::u16string_view wide);
  void ConfigureClient(WinHttpClient& client) const;

  mutable std::mutex m_csTarget;
  NotifyTargetPtr m_pNotifyTarget;
  std::u16string m_strStorageFolder;
  Event m_hCancelEvent{Event::Reset::Manual, false};
  std::atomic<bool> m_bAbort{false};
  std::atomic<int32_t> m_lFailedPhotos{0};
  std::u16string m_strProxy;
  std::u16string m_strProxyUser;
  std::u16string m_strProxyPassword;
  std::function<void(WinHttpClient&)> m_clientSetup;
};

}  // namespace fenk
