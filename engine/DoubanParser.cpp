#include "engine/DoubanParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "engine/AlbumRecord.h"
#include "engine/AlbumWalk.h"
#include "engine/FolderClaim.h"
#include "engine/Notifications.h"
#include "engine/PageParser.h"
#include "engine/PathSafety.h"
#include "engine/PhotoSize.h"
#include "engine/SavedPhoto.h"
#include "engine/SiteWall.h"
#include "engine/WalkTransfers.h"
#include "http/BodyDecoding.h"
#include "http/CookieJar.h"
#include "http/HeaderValues.h"
#include "http/WinHttpClient.h"
#include "platform/AsciiCase.h"
#include "platform/DiskFull.h"
#include "platform/SecretMemory.h"
#include "platform/StreamedFile.h"
#include "platform/TemporaryFiles.h"
#include "platform/TextConvert.h"
#include "platform/UniqueFd.h"

namespace fenk {
namespace {

constexpr size_t kPageHostCapacity = 256;
constexpr size_t kPhotoHostCapacity = 128;
constexpr size_t kPathCapacity = 1024;

// Photos the site cannot give come back as error pages; those are never saved as photos.
bool LooksLikeHtml(const WinHttpClient& client) {
  const std::string headers = Utf16ToUtf8(client.HeaderText());
  const std::string_view all(headers);
  for (size_t at = FindIgnoringAsciiCase(all, "content-type:"); at != std::string_view::npos;
       at = FindIgnoringAsciiCase(all, "content-type:", at + 1)) {
    const size_t end = all.find("\r\n", at);
    if (FindIgnoringAsciiCase(all.substr(at, end - at), "text/html") != std::string_view::npos) {
      return true;
    }
  }
  std::string_view body(client.BodyBytes() ? client.BodyBytes() : "", client.BodyByteCount());
  const size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) {
    return false;
  }
  body.remove_prefix(start);
  return StartsWithIgnoringAsciiCase(body, "<!doctype html") ||
         StartsWithIgnoringAsciiCase(body, "<html");
}

// A user agent of the user's own goes into the header block only as one line of printable
// text: a line break in it would add headers of its own.
bool UsableUserAgent(std::u16string_view agent) {
  return !agent.empty() && std::none_of(agent.begin(), agent.end(), [](char16_t c) {
    return c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029;
  });
}

}  // namespace

CqDoubanParser::CqDoubanParser() = default;
CqDoubanParser::~CqDoubanParser() { WipeText(m_strProxyPassword); }

void CqDoubanParser::SetNotifyTarget(NotifyTargetPtr target) {
  std::lock_guard lock(m_csTarget);
  m_pNotifyTarget = std::move(target);
}

bool CqDoubanParser::Post(Notification notification) const {
  NotifyTargetPtr target;
  {
    std::lock_guard lock(m_csTarget);
    target = m_pNotifyTarget;
  }
  return target && target->Post(std::move(notification));
}

bool CqDoubanParser::SetStorageFolder(const char16_t* path) {
  if (path == nullptr || *path == u'\0') {
    return false;
  }
  struct stat info {};
  if (::stat(Utf16ToUtf8(path).c_str(), &info) != 0) {
    return false;
  }
  std::lock_guard lock(m_csStorage);
  m_strStorageFolder = path;
  return true;
}

void CqDoubanParser::SetProxy(const char16_t* server, const char16_t* user,
                              const char16_t* password) {
  if (server != nullptr) {
    m_strProxy = server;
  }
  if (user != nullptr) {
    m_strProxyUser = user;
    if (password != nullptr) {
      WipeText(m_strProxyPassword);
      m_strProxyPassword = password;
    }
  }
}

void CqDoubanParser::SetParallelDownloads(int count) {
  m_nParallel = std::clamp(count, kMinParallelDownloads, kMaxParallelDownloads);
}

void CqDoubanParser::LoadCookies() {
  if (m_cookies && m_strCookiesRead == m_strCookieFile) {
    return;  // read once for every album of the run
  }
  m_strCookiesRead = m_strCookieFile;
  m_cookies.reset();
  if (m_strCookieFile.empty()) {
    return;
  }
  auto jar = std::make_shared<CookieJar>();
  const CookieJar::Result result = jar->Read(Utf16ToUtf8(m_strCookieFile));
  if (result == CookieJar::Result::TooLarge) {
    Post(MakeEventNotification(events::CookiesNote{m_strCookieFile, true, 0}));
  } else if (jar->UnusableLines() > 0) {
    Post(MakeEventNotification(events::CookiesNote{m_strCookieFile, false, jar->UnusableLines()}));
  }
  m_cookies = std::move(jar);
}

bool CqDoubanParser::KeepsTransfersFor(int transfers) const {
  return m_pTransfers && m_pTransfers->Transfers() == transfers;
}

WalkTransfers& CqDoubanParser::TransfersFor(int transfers) {
  if (!KeepsTransfersFor(transfers)) {
    m_pTransfers.reset();  // its threads joined and its connections closed first
    m_pTransfers = std::make_unique<WalkTransfers>(transfers);
  }
  return *m_pTransfers;
}

events::AlbumEnded CqDoubanParser::WalkAlbum(std::u16string_view address,
                                             const std::function<bool()>& stopAsked,
                                             std::shared_ptr<PagePrefetch> firstPage,
                                             std::function<void(TransferThreads&)> quiet) {
  LoadCookies();
  AlbumWalk walk(*this, stopAsked, std::move(quiet));
  return walk.Run(address, std::move(firstPage));
}

bool CqDoubanParser::ExtractHost(std::string_view address, std::string& host, size_t capacity) {
  const size_t start = HostStart(address);
  const size_t slash = address.find('/', start);
  if (slash == std::string_view::npos || slash - start >= capacity) {
    return false;
  }
  host = std::string(address.substr(start, slash - start));
  return true;
}

std::u16string CqDoubanParser::RequestHeaderBlock(std::string_view host,
                                                  std::u16string_view userAgent) {
  return u"Host: " + AnsiToWide(host) +
         u"\r\n"
         u"Connection: keep-alive\r\n"
         u"User-Agent: " +
         std::u16string(UsableUserAgent(userAgent) ? userAgent : kDefaultUserAgent) +
         u"\r\n"
         u"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
         u"Accept-Encoding: gzip,deflate,sdch\r\n"
         u"Accept-Language: zh-CN,zh;q=0.8\r\n"
         u"Accept-Charset: GBK,utf-8;q=0.7,*;q=0.3\r\n";
}

std::u16string CqDoubanParser::PhotoReferer() {
  return u"https://www." + std::u16string(SiteDomain()) + u"/";
}

void CqDoubanParser::ConfigureClient(WinHttpClient& client) const {
  client.UseCookies(m_cookies);
  if (!m_strProxy.empty()) {
    client.UseProxy(m_strProxy);
    client.UseProxyCredentials(m_strProxyUser, m_strProxyPassword);
  }
  client.SetCancelFlag(&m_bAbort);
  client.UsePool(m_pPool);
  if (m_clientSetup) {
    m_clientSetup(client);
  }
}

CqDoubanParser::PageFetch CqDoubanParser::PreparePage(std::u16string_view address) const {
  PageFetch page;
  page.address = address;
  page.kind = ClassifyAlbumAddress(page.address.c_str());
  if (page.kind == ALBUM_KIND_NONE) {
    return page;
  }
  const std::string narrow = WideToAnsi(page.address);
  if (!ExtractHost(narrow, page.host, kPageHostCapacity)) {
    page.state = PageFetch::State::NoHost;
    return page;
  }
  size_t scheme = std::string::npos;
  HostStart(narrow, 0, &scheme);
  page.https = scheme != std::string::npos && narrow.compare(scheme, 8, "https://") == 0;
  page.state = PageFetch::State::ToFetch;
  return page;
}

void CqDoubanParser::FetchPage(PageFetch& page) const {
  if (page.state != PageFetch::State::ToFetch) {
    return;
  }
  SendPage(*PageClient(page, nullptr), page);
}

std::unique_ptr<WinHttpClient> CqDoubanParser::PageClient(const PageFetch& page,
                                                          const std::atomic<bool>* cancel) const {
  // The home page given here is replaced before anything is sent.
  auto client =
      std::make_unique<WinHttpClient>(u"http://www." + std::u16string(SiteDomain()) + u"/");
  ConfigureClient(*client);
  if (cancel != nullptr) {
    client->SetCancelFlag(cancel);
  }
  client->SetRequestUrl(page.address);
  client->SetHeaderBlock(RequestHeaderBlock(page.host, m_strUserAgent));
  client->SetBodyLimit(kMaxPageBytes);
  return client;
}

void CqDoubanParser::SendPage(WinHttpClient& client, PageFetch& page) {
  if (!client.Send(u"GET")) {
    if (client.LastFailure() == WinHttpClient::Failure::ProxyRefused) {
      // The proxy's refusal of an https tunnel is its answer, as it is over http.
      page.status = client.StatusCode();
      page.state = PageFetch::State::ErrorPage;
      return;
    }
    const WinHttpClient::Failure failure = client.LastFailure();
    page.state = failure == WinHttpClient::Failure::TooLarge ? PageFetch::State::TooLarge
                 : failure == WinHttpClient::Failure::UnsupportedRedirect
                     ? PageFetch::State::RedirectRefused
                 : client.CertificateRefused() ? PageFetch::State::Untrusted
                                               : PageFetch::State::Failed;
    return;
  }
  page.status = client.StatusCode();
  // Redirected to the security check or the login page: whatever it answers, no album is in it.
  if (IsWallAddress(client.EffectiveUrl())) {
    page.state = PageFetch::State::Blocked;
    return;
  }
  // An error page (a refusing proxy, a server fault, a rate limit) holds no album; saying so
  // beats ending the album silently as if it were empty.
  if (page.status < 200 || page.status > 299) {
    if (const std::optional<std::string> wait = HeaderValue(client.HeaderText(), "Retry-After")) {
      page.retryAfter = ParseRetryAfter(*wait, std::time(nullptr));
    }
    page.state = PageFetch::State::ErrorPage;
    return;
  }
  std::optional<std::string> text = DecodePageBody(client, kMaxPageTextBytes);
  if (!text) {
    page.state = PageFetch::State::TooLarge;
    return;
  }
  page.text = std::move(*text);
  page.state = HasCaptchaForm(page.text) ? PageFetch::State::Blocked : PageFetch::State::Fetched;
}

namespace {

// How many entries of a page are read between two looks at the cancel event: a few
// milliseconds of reading.
constexpr size_t kEntriesBetweenStopChecks = 4096;

}  // namespace

events::PageFailed CqDoubanParser::PageFailureOf(const PageFetch& page) {
  switch (page.state) {
    case PageFetch::State::ErrorPage:
      return {page.address, FailureKind::HttpStatus, page.status};
    case PageFetch::State::Untrusted:
      return {page.address, FailureKind::Untrusted, 0};
    case PageFetch::State::RedirectRefused:
      return {page.address, FailureKind::UnsupportedRedirect, 0};
    case PageFetch::State::Blocked:
      return {page.address, FailureKind::Blocked, page.status};
    case PageFetch::State::TooLarge:
      return {page.address, FailureKind::TooLarge, page.status};
    default:
      return {page.address, FailureKind::NoAnswer, 0};
  }
}

CqDoubanParser::PageEntry CqDoubanParser::EnterPage(PageFetch& page) {
  PageEntry entry;
  switch (page.state) {
    case PageFetch::State::NoAlbum:
      entry.head.push_back(MakeEventNotification(events::InvalidAddress{page.address}));
      return entry;
    case PageFetch::State::Failed:
    case PageFetch::State::ErrorPage:
    case PageFetch::State::Untrusted:
    case PageFetch::State::RedirectRefused:
    case PageFetch::State::Blocked:
    case PageFetch::State::TooLarge:
      entry.head.push_back(MakeEventNotification(PageFailureOf(page)));
      return entry;
    case PageFetch::State::Fetched:
      break;
    default:
      return entry;
  }
  // A title that names no usable folder (none, empty, too long for the page's title, "." or
  // "..") is "No Title", as the album's name and its folder's.
  const std::optional<std::u16string> found = ExtractTitle(page.text);
  const std::u16string title = AlbumTitleName(found.value_or(u""));
  if (found) {
    entry.head.push_back(MakeEventNotification(events::AlbumTitle{title}));
  }
  // Listed before the folder is said, so that the folder's event can tell the page's count.
  std::vector<std::string> photos;
  const std::string_view marker =
      page.kind == ALBUM_KIND_SITE ? kPhotoItemMarker : kPhotoWrapMarker;
  // A page of many entries takes a while to read: a stop ends the reading, and the page is
  // left as if never reached (no folder, no line).
  // The event is looked at once every few thousand entries: each look costs a timed wait.
  size_t asked = 0;
  const auto stopped = [this, &asked] {
    return m_bAbort.load() ||
           (asked++ % kEntriesBetweenStopChecks == 0 && m_hCancelEvent.TryWait());
  };
  CollectPhotos(page.text, marker, stopped,
                [&photos](const std::string& address) { photos.push_back(address); });
  if (m_bAbort.load() || m_hCancelEvent.TryWait()) {
    entry.head.clear();
    return entry;
  }
  // The first page of a title claims the album's folder among every Fenk process; an update of
  // an album whose folder the catalogue knows has its folder and entry already.
  std::unique_ptr<FolderClaim> claim;
  const bool fixedFolder = m_update && !m_update->folder.empty();
  if (!m_albumNames.contains(title) && !fixedFolder) {
    claim = ClaimFolder();
    if (claim->Stopped()) {
      entry.head.clear();  // stopped while another program held the catalogue: never reached
      return entry;
    }
  }
  // The name an update keeps needs no look at the folders another title would take.
  const std::u16string name =
      fixedFolder ? m_update->name : AlbumName(title, page.address, claim.get());
  if (!CreateAlbumFolder(name, static_cast<int32_t>(photos.size()), entry.folder, entry.head)) {
    return entry;
  }
  if (claim) {
    claim->Take(name, entry.folder, page.address, page.kind, /*listed=*/!photos.empty());
  }
  entry.photos = std::move(photos);
  if (const std::optional<NextPageLink> link =
          FindNextLink(page.text, page.host, page.https, WideToAnsi(page.address))) {
    entry.nextAddress = CutToCapacity(AnsiToWide(link->address), kPageAddressCapacity);
    entry.tail.push_back(
        MakeEventNotification(events::PageTurned{ShownLink(link->link), entry.nextAddress}));
  }
  entry.tail.push_back(MakeEventNotification(events::PageDone{page.address}));
  page.text.clear();
  page.text.shrink_to_fit();
  entry.result = 0;
  return entry;
}

void CqDoubanParser::BeginAlbum() {
  m_albumNames.clear();
  m_tidiedFolders.clear();
}

std::unique_ptr<FolderClaim> CqDoubanParser::ClaimFolder() {
  LockWait wait;
  wait.stopAsked = [this] { return m_bAbort.load() || m_hCancelEvent.TryWait(); };
  wait.waiting = [this] { Post(MakeEventNotification(events::CatalogueWait{})); };
  return std::make_unique<FolderClaim>(wait);
}

std::u16string CqDoubanParser::AlbumName(const std::u16string& title, std::u16string_view address,
                                         const FolderClaim* claim) {
  if (const auto known = m_albumNames.find(title); known != m_albumNames.end()) {
    return known->second;
  }
  std::u16string name = title;
  const std::u16string id = AlbumId(address);
  if (!id.empty()) {
    bool taken = std::find(m_takenNames.begin(), m_takenNames.end(), title) != m_takenNames.end() ||
                 (claim != nullptr && claim->NameTaken(title, address));
    if (!taken) {
      const std::string folder = Utf16ToUtf8(m_strStorageFolder + u"/" + AlbumFolderName(title));
      // A symbolic link in the album's place is never followed: the album takes another name.
      struct stat info {};
      taken = ::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
      if (!taken) {
        const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
        taken = record && AlbumId(Utf8ToUtf16(record->address)) != id;
      }
    }
    if (taken) {
      name = title + u" (" + id + u")";
    }
  }
  m_albumNames[title] = name;
  return name;
}

namespace {

// The album folder of an update, opened without making it: a folder that is gone (or a file in
// its place) is missing, a symbolic link in its place is refused as for any album.
UniqueFd OpenExistingFolder(const std::u16string& path, int& error) {
  UniqueFd folder(
      ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  error = folder ? 0 : errno;
  return folder;
}

// A photo that could not be written: for want of room, or for another reason.
FailureKind WriteFailure(const StreamedFile& file) {
  return IsDiskFullError(file.Error()) ? FailureKind::DiskFull : FailureKind::CannotWrite;
}

events::FolderFailed FolderFailure(const std::u16string& path, int error, bool update) {
  FailureKind kind = FailureKind::CannotWrite;
  if (error == ELOOP) {
    kind = FailureKind::SymbolicLink;
  } else if (IsDiskFullError(error)) {
    kind = FailureKind::DiskFull;
  } else if (update && (error == ENOENT || error == ENOTDIR)) {
    kind = FailureKind::FolderMissing;
  }
  return events::FolderFailed{
      path, kind, Utf8ToUtf16(std::error_code(error, std::generic_category()).message())};
}

}  // namespace

std::optional<events::FolderFailed> CqDoubanParser::MissingFolderOf(
    const std::optional<UpdateTarget>& target) {
  if (!target || target->folder.empty()) {
    return std::nullopt;
  }
  int error = 0;
  if (OpenExistingFolder(target->folder, error) || error == ELOOP) {
    return std::nullopt;  // there (a link in its place is refused when the page is entered)
  }
  return FolderFailure(target->folder, error, true);
}

bool CqDoubanParser::CreateAlbumFolder(std::u16string_view albumName, int32_t pagePhotos,
                                       std::u16string& folder,
                                       std::vector<Notification>& lines) const {
  // An update keeps the catalogue's name and folder, whatever the title has become since.
  const bool fixed = m_update && !m_update->folder.empty();
  const std::u16string name = fixed ? m_update->name : std::u16string(albumName);
  const std::u16string path =
      fixed ? m_update->folder
            : CutToCapacity(m_strStorageFolder + u"/" + AlbumFolderName(name), kPathCapacity);
  const std::string narrow = Utf16ToUtf8(path);
  const std::string storage = Utf16ToUtf8(m_strStorageFolder);
  const std::string leaf = narrow.substr(narrow.rfind('/') + 1);
  int error = 0;
  UniqueFd storageFd;
  UniqueFd albumFd;
  if (m_update) {
    albumFd = OpenExistingFolder(path, error);  // never made: see SetUpdate
  } else if (m_strStorageFolder.empty()) {
    error = ENOENT;  // never the root of the file system in its place
  } else if (storageFd.Reset(::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
             !storageFd) {
    error = errno;
  } else if (::mkdirat(storageFd.Get(), leaf.c_str(), 0777) != 0 && errno != EEXIST) {
    error = errno;
  } else if (albumFd.Reset(::openat(storageFd.Get(), leaf.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
             !albumFd) {
    // A symbolic link (ELOOP) or a file (ENOTDIR) where the folder should be.
    error = errno;
  }
  if (error == 0 && ::faccessat(albumFd.Get(), ".", W_OK | X_OK, 0) != 0) {
    error = errno;
  } else if (error == 0 && m_tidiedFolders.insert(path).second) {
    // Photos half written by a run that was killed: nobody will finish them. Once an album,
    // not once a page: the folder may hold thousands of photos.
    RemoveOrphanedTemporaryFiles(albumFd.Get());
  }
  if (error != 0) {
    // Said before any photo is asked for: none of them could be kept.
    lines.push_back(MakeEventNotification(FolderFailure(path, error, m_update.has_value())));
    return false;
  }
  lines.push_back(MakeEventNotification(events::AlbumFolder{name, path, pagePhotos}));
  folder = path;
  return true;
}

bool CqDoubanParser::PhotoNeedsTransfer(const std::string& address) {
  const size_t slash = address.rfind('/');
  std::string host;
  return slash != std::string::npos &&
         IsSafePhotoFileName(WideToAnsi(PhotoFileName({}, address))) &&
         ExtractHost(address, host, kPhotoHostCapacity);
}

CqDoubanParser::PhotoOutcome CqDoubanParser::FetchPhoto(std::unique_ptr<WinHttpClient>& client,
                                                        const std::string& address,
                                                        const std::u16string& folder) const {
  PhotoOutcome outcome;
  std::string host;
  if (!PhotoNeedsTransfer(address) || !ExtractHost(address, host, kPhotoHostCapacity)) {
    return outcome;
  }
  if (!client) {
    client = std::make_unique<WinHttpClient>(AnsiToWide(address));
    ConfigureClient(*client);
  }
  const std::u16string path = PhotoPath(folder, address);
  const std::string name = Utf16ToUtf8(path.substr(path.rfind(u'/') + 1));
  // Every file step is taken relative to the album folder opened here, never through a
  // symbolic link, so no answer can put a byte outside it.
  const UniqueFd folderFd(
      ::open(Utf16ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folderFd) {
    outcome.failure = FailureKind::CannotWrite;
    return outcome;
  }
  struct stat existing {};
  if (::fstatat(folderFd.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(existing.st_mode)) {
    outcome.failure = FailureKind::SymbolicLink;
    return outcome;
  }
  StreamedFile file(folderFd.Get(), name);
  client->SetHeaderBlock(RequestHeaderBlock(host, m_strUserAgent));
  // The image hosts refuse photos asked for from anywhere but the site's own pages.
  client->SetReferer(PhotoReferer());
  const std::vector<PhotoSizeStep> ladder = PhotoSizeLadder(address, m_bRawPhotos);
  for (size_t step = 0; step < ladder.size(); ++step) {
    bool refused = false;
    outcome = TryPhotoAddress(*client, ladder[step].address, file, refused);
    if (!refused || step + 1 == ladder.size()) {
      if (!outcome.file.empty()) {
        outcome.file = path;
        outcome.size = ladder[step].size;
      }
      outcome.fetched = ladder[step].address;
      break;
    }
    // The original is often kept from those without a session: the large size will do.
  }
  if (outcome.failure == FailureKind::DiskFull) {
    outcome.unwritten = path;
  }
  return outcome;
}

CqDoubanParser::PhotoOutcome CqDoubanParser::TryPhotoAddress(WinHttpClient& client,
                                                             const std::string& address,
                                                             StreamedFile& file,
                                                             bool& refused) const {
  PhotoOutcome outcome;
  client.SetRequestUrl(AnsiToWide(address));
  client.SetBodyLimit(kMaxPhotoBytes);
  client.SetBodyFile(&file);
  const bool sent = client.Send(u"GET");
  client.SetBodyFile(nullptr);
  if (!sent) {
    switch (client.LastFailure()) {
      case WinHttpClient::Failure::Cancelled:
        outcome.cancelled = true;
        break;
      case WinHttpClient::Failure::TooLarge:
        outcome.failure = FailureKind::TooLarge;
        break;
      case WinHttpClient::Failure::WriteFailed:
        outcome.failure = WriteFailure(file);
        break;
      case WinHttpClient::Failure::TooSlow:
        outcome.failure = FailureKind::TooSlow;
        break;
      case WinHttpClient::Failure::UnsupportedRedirect:
        outcome.failure = FailureKind::UnsupportedRedirect;
        break;
      default:
        outcome.failure = FailureKind::NoAnswer;
        break;
    }
    return outcome;
  }
  outcome.status = client.StatusCode();
  if (outcome.status < 200 || outcome.status > 299) {
    if (const std::optional<std::string> wait = HeaderValue(client.HeaderText(), "Retry-After")) {
      outcome.retryAfter = ParseRetryAfter(*wait, std::time(nullptr));
    }
    outcome.failure = FailureKind::HttpStatus;
    refused = outcome.status == 403 || outcome.status == 404;
    return outcome;
  }
  if (LooksLikeHtml(client)) {
    outcome.failure = FailureKind::HtmlPage;
    refused = true;
  } else if (client.BodySize() == 0) {
    outcome.failure = FailureKind::EmptyAnswer;
  } else if (file.Commit()) {
    outcome.file = Utf8ToUtf16(file.Name());  // the caller puts the album folder's path here
    outcome.bytes = file.Size();
  } else {
    outcome.failure = WriteFailure(file);
  }
  return outcome;
}

std::u16string CqDoubanParser::PhotoPath(const std::u16string& folder, const std::string& address) {
  return folder + u"/" + PhotoFileName(folder, address);
}

std::optional<CqDoubanParser::PhotoOutcome> CqDoubanParser::KeptPhoto(
    const std::string& address, const std::u16string& folder,
    std::optional<uint64_t> recordedSize) const {
  const std::u16string path = PhotoPath(folder, address);
  const std::optional<uint64_t> size = WholeImageSize(Utf16ToUtf8(path));
  if (!size || (recordedSize && *recordedSize != *size)) {
    return std::nullopt;
  }
  PhotoOutcome outcome;
  outcome.kept = true;
  outcome.file = path;
  outcome.bytes = *size;
  return outcome;
}

Notification CqDoubanParser::PhotoEvent(const std::string& address, const PhotoOutcome& outcome) {
  // The address the photo came from, or was last asked for: the size fetched, not the listed one.
  std::u16string shown = AnsiToWide(outcome.fetched.empty() ? address : outcome.fetched);
  if (outcome.failure) {
    return MakeEventNotification(
        events::PhotoFailed{std::move(shown), *outcome.failure, outcome.status, outcome.unwritten});
  }
  if (outcome.kept) {
    return MakeEventNotification(events::PhotoKept{std::move(shown), outcome.file, outcome.bytes});
  }
  if (!outcome.file.empty()) {
    return MakeEventNotification(events::PhotoSaved{std::move(shown), outcome.file, outcome.bytes});
  }
  return MakeEventNotification(events::PhotoSkipped{std::move(shown)});
}

}  // namespace fenk
