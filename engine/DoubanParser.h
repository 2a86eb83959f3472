// The album driver: downloads one album page by page and reports every step.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ProgramSettings.h"
#include "engine/AlbumKind.h"
#include "engine/DownloadEvent.h"
#include "engine/Politeness.h"
#include "platform/Event.h"
#include "platform/Notification.h"

namespace fenk {

class ConnectionPool;
class WalkTransfers;
class PagePrefetch;
class TransferThreads;
class CookieJar;
class FolderClaim;
class WinHttpClient;
class StreamedFile;

// The user agent of the request header block unless the user gives another.
inline constexpr std::u16string_view kDefaultUserAgent =
    u"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/535.11 (KHTML, like Gecko) Chrome/17.0.963.83 "
    u"Safari/535.11";

// What a server may send at most. A page is read whole into memory, so it is bounded as sent
// and again as text after inflating; a photo streams to its file, and is bounded so that one
// answer cannot fill the disk.
inline constexpr uint64_t kMaxPageBytes = 16ull << 20;
inline constexpr size_t kMaxPageTextBytes = 32u << 20;
inline constexpr uint64_t kMaxPhotoBytes = 200ull << 20;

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
  // How many transfers of one album run at once, brought into the range of the setting
  // (kMinParallelDownloads..kMaxParallelDownloads). With 1 the album is
  // fetched one request at a time, each page before its photos.
  void SetParallelDownloads(int count);
  int ParallelDownloads() const { return m_nParallel; }

  // The album walk: every page in order, the photos of a page several at a time over connections
  // kept for the album, the next page fetched while photos arrive. Every notification comes in
  // the order of a one-at-a-time walk. The walk ends after a page that failed, the last page, or
  // a stop (the cancel event, the abort flag or `stopAsked`): a stop starts nothing new and lets
  // the transfers in flight end. Gives the album's end, which the caller posts.
  // `firstPage`: the album's first page, asked for already (see PagePrefetch). `quiet` is called
  // once the walk has nothing more to ask of the site and only its end is left (not after a
  // stop or the site's wall), with the threads that ran its transfers.
  events::AlbumEnded WalkAlbum(std::u16string_view address, const std::function<bool()>& stopAsked,
                               std::shared_ptr<PagePrefetch> firstPage = nullptr,
                               std::function<void(TransferThreads&)> quiet = nullptr);

  // The host of a narrow address: after the first "http://" or "https://" (or from the
  // start), up to the next "/". Fails without that "/" or when the host has `capacity` bytes
  // or more.
  static bool ExtractHost(std::string_view address, std::string& host, size_t capacity);

  // The request header block for every page and photo of a host; an empty user agent, or one
  // that is not a single line of printable text, is the default one.
  static std::u16string RequestHeaderBlock(std::string_view host,
                                           std::u16string_view userAgent = {});
  // The Referer of every photo request: the site's home page.
  static std::u16string PhotoReferer();

  // Set by a stop of the album walked: no transfer starts after it; those in flight end. The
  // worker clears it before each album.
  Event& CancelEvent() { return m_hCancelEvent; }

  // Ends transfers in flight at once. Only for an owner that cannot wait any longer (the window
  // going away); a user's stop waits for the photos in flight instead.
  void AbortTransfers() { m_bAbort.store(true); }
  void ClearAbort() { m_bAbort.store(false); }
  const std::atomic<bool>& AbortFlag() const { return m_bAbort; }

  // Forgets what the album walked before decided (its names, the folders tidied).
  void BeginAlbum();

  // Photos on the image hosts are asked for in their original size first (then the large one
  // when the original is refused). Set before a download.
  void SetRawPhotos(bool raw) { m_bRawPhotos = raw; }
  bool RawPhotos() const { return m_bRawPhotos; }
  // The user agent of every request in place of the default one; empty: the default.
  void SetUserAgent(std::u16string_view agent) { m_strUserAgent = agent; }
  const std::u16string& UserAgent() const { return m_strUserAgent; }
  // A cookies file (Netscape format) read for every request and never written; empty: none.
  void SetCookieFile(std::u16string_view path) {
    m_strCookieFile = path;
    m_cookies.reset();  // read afresh: the file may have changed since the last download
  }
  // Reads the cookies file once for the albums to come (again only when it is another file),
  // saying when it is too large or has lines that cannot be used.
  void LoadCookies();
  const std::u16string& CookieFile() const { return m_strCookieFile; }

  // Every photo is fetched, also those the album folder has already. Set before a download.
  void SetFetchAll(bool all) { m_bFetchAll = all; }
  bool FetchAll() const { return m_bFetchAll; }
  // Album names taken by other albums: an album with such a title is named "title (ID)", and
  // so is its folder. Set before a download.
  void SetTakenNames(std::vector<std::u16string> names) { m_takenNames = std::move(names); }

  // An album of the catalogue checked for new photos: its folder must be there already, and is
  // never made (a folder that is gone may be a disk not plugged in; a new one elsewhere would
  // split the album). `folder` and `name` are the catalogue's; empty ones: the folder the title
  // names, as for a new album. None: an ordinary download. Set before a download.
  struct UpdateTarget {
    std::u16string name;
    std::u16string folder;
  };
  void SetUpdate(std::optional<UpdateTarget> target) { m_update = std::move(target); }
  bool Updating() const { return m_update.has_value(); }
  // The report of an update whose folder is known and not there; none otherwise. Told before
  // any request, so a skipped album costs the site nothing.
  std::optional<events::FolderFailed> MissingUpdateFolder() const {
    return MissingFolderOf(m_update);
  }
  static std::optional<events::FolderFailed> MissingFolderOf(
      const std::optional<UpdateTarget>& target);

  // Test seams. The client setup runs for every client before it sends (on the thread that
  // sends; for a page asked ahead, on the worker's thread that sets it up); the pause hook gives
  // the pause the walk really waits for one that politeness asks. The connections every client made
  // from now on sends through; null: each its own.
  void SetConnectionPool(ConnectionPool* pool) { m_pPool = pool; }
  // The threads and connections of an album walk of `transfers` at once: those of the walk
  // before when it had as many, otherwise new ones. They go with the parser.
  WalkTransfers& TransfersFor(int transfers);
  // TransfersFor(transfers) would give the threads and connections kept from the walk before.
  bool KeepsTransfersFor(int transfers) const;
  void SetClientSetup(std::function<void(WinHttpClient&)> setup) {
    m_clientSetup = std::move(setup);
  }
  void SetPauseHook(std::function<std::chrono::milliseconds(std::chrono::milliseconds)> hook) {
    m_fnPauseHook = std::move(hook);
  }
  // The album record's writes: the clock that spaces them, and a count of each write made
  // (its bytes). Empty: the steady clock, nothing counted.
  struct RecordWrites {
    std::function<std::chrono::steady_clock::time_point()> clock;
    std::function<void(size_t bytes)> written;
  };
  void SetRecordWrites(RecordWrites seam) { m_recordWrites = std::move(seam); }
  const RecordWrites& RecordWriteSeam() const { return m_recordWrites; }
  void SetPolitenessTimes(const PolitenessTimes& times) { m_politeness = times; }
  const PolitenessTimes& Politeness() const { return m_politeness; }
  std::chrono::milliseconds ActualPause(std::chrono::milliseconds asked) const {
    return m_fnPauseHook ? m_fnPauseHook(asked) : asked;
  }

  // A copy, as any thread may ask while the worker's thread sets the next album's folder.
  std::u16string StorageFolder() const {
    std::lock_guard lock(m_csStorage);
    return m_strStorageFolder;
  }
  const std::u16string& Proxy() const { return m_strProxy; }
  const std::u16string& ProxyUser() const { return m_strProxyUser; }
  const std::u16string& ProxyPassword() const { return m_strProxyPassword; }

  // Steps of the walk (engine/AlbumWalk). Fetches may run on any thread; the others run on the
  // walk's thread.

  // One page: what its address is, then what its request gave.
  struct PageFetch {
    // Blocked: the site's security check or login page came in the album's place.
    // Untrusted: the server's certificate could not be verified.
    enum class State {
      NoAlbum,
      NoHost,
      ToFetch,
      Failed,
      Untrusted,
      RedirectRefused,  // redirected to an address of a scheme never followed
      ErrorPage,
      TooLarge,
      Blocked,
      Fetched
    };
    State state = State::NoAlbum;
    std::u16string address;
    AlbumKind kind = ALBUM_KIND_NONE;
    std::string host;
    bool https = false;
    long status = 0;                                 // the answer's status once one came
    std::string text;                                // the page text once fetched
    std::optional<std::chrono::seconds> retryAfter;  // the wait a busy answer asked for
  };
  // Classifies the address and takes its host; nothing goes on the wire.
  PageFetch PreparePage(std::u16string_view address) const;
  // Sends the page request of a page in state ToFetch, on a client of its own.
  void FetchPage(PageFetch& page) const;
  // FetchPage in two steps, for a request set up now and sent later on another thread, whatever
  // the settings are by then: the client of the page's request, with the settings of now
  // (`cancel`, when given, cuts it short in place of the abort flag), and the request sent.
  std::unique_ptr<WinHttpClient> PageClient(const PageFetch& page,
                                            const std::atomic<bool>* cancel) const;
  static void SendPage(WinHttpClient& client, PageFetch& page);
  // The failure of a page fetched in a failed state (Failed, ErrorPage, Untrusted, Blocked or
  // TooLarge), as album pages and collection pages both report it.
  static events::PageFailed PageFailureOf(const PageFetch& page);

  // What the walk learns from a page it turns to.
  struct PageEntry {
    int result = -1;                  // 0 or -1 (the page failed; the album ends)
    std::vector<Notification> head;   // the lines before the photos
    std::u16string folder;            // the album folder for its photos
    std::vector<std::string> photos;  // the photo addresses, in page order
    std::u16string nextAddress;       // empty: no next page
    std::vector<Notification> tail;   // the next-page lines and the page's end
  };
  // Takes the title, makes the album folder, lists the photos and finds the next page.
  PageEntry EnterPage(PageFetch& page);

  // What one try of a photo gave.
  struct PhotoOutcome {
    std::optional<FailureKind> failure;  // none: written, or not attempted
    long status = 0;                     // the answer's status; 0 without an answer
    std::optional<std::chrono::seconds> retryAfter;
    std::u16string file;       // where it was written; empty when it was not
    std::u16string unwritten;  // where it found no room on the disk (DiskFull)
    uint64_t bytes = 0;
    std::string size;        // the image hosts' size it was saved in; empty: as the page gave it
    std::string fetched;     // the address its last request went to (the size asked for)
    bool kept = false;       // not fetched: the folder has it already
    bool cancelled = false;  // cut by a stop: neither had nor failed
  };
  // False for a photo that is never downloaded: no file name, an unsafe one, or no host.
  static bool PhotoNeedsTransfer(const std::string& address);
  // One try of a photo on the thread's client (made when empty, then kept); the body is written
  // only for a 2xx answer that is not an HTML page.
  PhotoOutcome FetchPhoto(std::unique_ptr<WinHttpClient>& client, const std::string& address,
                          const std::u16string& folder) const;
  // The photo as the album folder has it, when it is there whole: a file of an image (by its
  // first bytes) of `recordedSize` bytes when the album's record knows its size.
  std::optional<PhotoOutcome> KeptPhoto(const std::string& address, const std::u16string& folder,
                                        std::optional<uint64_t> recordedSize) const;
  // The file a photo of `address` is written to in `folder`: the folder and PhotoFileName.
  static std::u16string PhotoPath(const std::u16string& folder, const std::string& address);
  // What became of a photo, told once it is done: saved, kept, failed or skipped.
  static Notification PhotoEvent(const std::string& address, const PhotoOutcome& outcome);

 private:
  // Makes the album's folder and says it, with the count of the photos of the page entered.
  bool CreateAlbumFolder(std::u16string_view name, int32_t pagePhotos, std::u16string& folder,
                         std::vector<Notification>& lines) const;
  // The name of the album of `address` titled `title`: the title, or "title (ID)" when another
  // album has that name already (in the catalogue, or the record of the folder it would take).
  // With a claim, also when the catalogue file has that name for another album.
  std::u16string AlbumName(const std::u16string& title, std::u16string_view address,
                           const FolderClaim* claim);
  // Waits for the catalogue's lock, saying so after a second; a stop ends the wait.
  std::unique_ptr<FolderClaim> ClaimFolder();
  void ConfigureClient(WinHttpClient& client) const;
  // One request of a photo's ladder into `file`; `refused` when the answer says this size is not
  // to be had (403, 404, or an HTML page) so the next size is worth a try.
  PhotoOutcome TryPhotoAddress(WinHttpClient& client, const std::string& address,
                               StreamedFile& file, bool& refused) const;

  mutable std::mutex m_csTarget;
  NotifyTargetPtr m_pNotifyTarget;
  mutable std::mutex m_csStorage;  // the folder's writes, and reads on other threads
  std::u16string m_strStorageFolder;
  Event m_hCancelEvent{Event::Reset::Manual, false};
  std::atomic<bool> m_bAbort{false};
  std::u16string m_strProxy;
  std::u16string m_strProxyUser;
  std::u16string m_strProxyPassword;
  int m_nParallel = kDefaultParallelDownloads;
  bool m_bFetchAll = false;
  bool m_bRawPhotos = false;
  std::u16string m_strUserAgent;
  std::u16string m_strCookieFile;
  std::u16string m_strCookiesRead;             // the file m_cookies holds
  std::shared_ptr<const CookieJar> m_cookies;  // shared by every connection of the run
  std::vector<std::u16string> m_takenNames;
  std::optional<UpdateTarget> m_update;
  std::map<std::u16string, std::u16string> m_albumNames;  // by title, for the album walked now
  // Album folders cleared of left-over temporary files in the album walked now.
  mutable std::set<std::u16string> m_tidiedFolders;
  PolitenessTimes m_politeness;
  std::function<void(WinHttpClient&)> m_clientSetup;
  RecordWrites m_recordWrites;
  ConnectionPool* m_pPool = nullptr;
  std::unique_ptr<WalkTransfers> m_pTransfers;  // the last walk's, for the next
  std::function<std::chrono::milliseconds(std::chrono::milliseconds)> m_fnPauseHook;
};

}  // namespace fenk
