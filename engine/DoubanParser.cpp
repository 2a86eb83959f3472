#include "engine/DoubanParser.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "engine/PageParser.h"
#include "engine/PathSafety.h"
#include "http/BodyDecoding.h"
#include "http/WinHttpClient.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

constexpr size_t kPageHostCapacity = 256;
constexpr size_t kPhotoHostCapacity = 128;
constexpr size_t kPathCapacity = 1024;

// Photos the site cannot give come back as error pages; those are never saved as photos.
bool LooksLikeHtml(const WinHttpClient& client) {
  std::string headers = Utf16ToUtf8(client.HeaderText());
  for (char& c : headers) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (size_t at = headers.find("content-type:"); at != std::string::npos;
       at = headers.find("content-type:", at + 1)) {
    const size_t end = headers.find("\r\n", at);
    if (headers.substr(at, end - at).find("text/html") != std::string::npos) {
      return true;
    }
  }
  std::string_view body(client.BodyBytes() ? client.BodyBytes() : "", client.BodyByteCount());
  const size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) {
    return false;
  }
  std::string head(body.substr(start, 14));
  for (char& c : head) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

}  // namespace

CqDoubanParser::CqDoubanParser() = default;
CqDoubanParser::~CqDoubanParser() = default;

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
      m_strProxyPassword = password;
    }
  }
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

std::u16string CqDoubanParser::RequestHeaderBlock(std::string_view host) {
  return u"Host: " + AnsiToWide(host) +
         u"\r\n"
         u"Connection: keep-alive\r\n"
         u"User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/535.11 (KHTML, like Gecko) "
         u"Chrome/17.0.963.83 Safari/535.11\r\n"
         u"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
         u"Accept-Encoding: gzip,deflate,sdch\r\n"
         u"Accept-Language: zh-CN,zh;q=0.8\r\n"
         u"Accept-Charset: GBK,utf-8;q=0.7,*;q=0.3\r\n";
}

void CqDoubanParser::ConfigureClient(WinHttpClient& client) const {
  if (!m_strProxy.empty()) {
    client.UseProxy(m_strProxy);
    client.UseProxyCredentials(m_strProxyUser, m_strProxyPassword);
  }
  client.SetCancelFlag(&m_bAbort);
  if (m_clientSetup) {
    m_clientSetup(client);
  }
}

int CqDoubanParser::ProcessPage(const char16_t* address, std::u16string& next) {
  if (address == nullptr) {
    return -1;
  }
  m_hCancelEvent.ResetEvent();
  const AlbumKind kind = ClassifyAlbumAddress(address);
  if (kind == ALBUM_KIND_NONE) {
    Post(Notification{WMU_INVALID_ALBUM_ADDRESS, 0, std::monostate{}});
    return -1;
  }
  // The home page given here is replaced before anything is sent.
  WinHttpClient client(u"http://www." + std::u16string(SiteDomain()) + u"/");
  ConfigureClient(client);
  client.SetRequestUrl(address);

  const std::string narrow = WideToAnsi(address);
  std::string host;
  if (!ExtractHost(narrow, host, kPageHostCapacity)) {
    return -1;
  }
  client.SetHeaderBlock(RequestHeaderBlock(host));
  if (!client.Send(u"GET")) {
    PostLogLine(RequestFailureLine(address));
    return -1;
  }
  // An error page (a refusing proxy, a server fault, a rate limit) holds no album; saying so
  // beats ending the album silently as if it were empty.
  if (const long status = client.StatusCode(); status < 200 || status > 299) {
    PostLogLine(PageStatusLine(status, address));
    return -1;
  }
  std::string page = DecodePageBody(client);
  size_t scheme = std::string::npos;
  HostStart(narrow, 0, &scheme);
  const bool pageIsHttps =
      scheme != std::string::npos && narrow.compare(scheme, 8, "https://") == 0;
  const int result = ProcessAlbumPage(next, page, kind, host, pageIsHttps);
  if (result >= 0) {
    Post(MakeTextNotification(WMU_PAGE_DONE, address, kPageAddressCapacity));
  }
  return result;
}

int CqDoubanParser::ProcessAlbumPage(std::u16string& next, std::string& page, AlbumKind kind,
                                     const std::string& host, bool pageIsHttps) {
  if (m_hCancelEvent.TryWait()) {
    return -1;
  }
  std::u16string title = u"No Title";
  if (std::optional<std::u16string> found = ExtractTitle(page)) {
    title = *found;
    Post(MakeTextNotification(WMU_ALBUM_TITLE, title, kTitleCapacity));
  }
  std::u16string folder;
  if (!CreateAlbumFolder(title, folder)) {
    return -1;
  }
  std::string_view marker;
  switch (kind) {
    case ALBUM_KIND_PERSONAL:
    case ALBUM_KIND_EVENT:
    case ALBUM_KIND_ONLINE:
      marker = kPhotoWrapMarker;
      break;
    case ALBUM_KIND_SITE:
      marker = kPhotoItemMarker;
      break;
    default:
      return -1;
  }
  const int count = CollectPhotos(
      page, marker, [this] { return m_hCancelEvent.TryWait(); },
      [this, &folder](const std::string& address) { PhotoStep(address, folder); });
  FindNextPage(host, next, page, pageIsHttps);
  return count;
}

bool CqDoubanParser::CreateAlbumFolder(std::u16string_view title, std::u16string& folder) {
  const std::u16string path =
      CutToCapacity(m_strStorageFolder + u"/" + AlbumFolderName(title), kPathCapacity);
  if (::mkdir(Utf16ToUtf8(path).c_str(), 0777) != 0 && errno != EEXIST) {
    return false;
  }
  Post(MakeAlbumFolderNotification(title, path));
  folder = path;
  return true;
}

void CqDoubanParser::PhotoStep(const std::string& address, const std::u16string& folder) {
  const std::u16string failure = DownloadPhoto(address, folder);
  PostLogLine(std::string_view(address));
  if (!failure.empty()) {
    m_lFailedPhotos.fetch_add(1);
    PostLogLine(PhotoFailureLine(failure, AnsiToWide(address)));
  }
}

std::u16string CqDoubanParser::DownloadPhoto(const std::string& address,
                                             const std::u16string& folder) {
  const size_t slash = address.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  const std::string name = address.substr(slash + 1);
  std::string host;
  if (!IsSafePhotoFileName(name) || !ExtractHost(address, host, kPhotoHostCapacity)) {
    return {};
  }
  WinHttpClient client(AnsiToWide(address));
  ConfigureClient(client);
  client.SetHeaderBlock(RequestHeaderBlock(host));
  if (!client.Send(u"GET")) {
    return u"请求失败";
  }
  const long status = client.StatusCode();
  if (status < 200 || status > 299) {
    return u"HTTP " + Utf8ToUtf16(std::to_string(status));
  }
  if (LooksLikeHtml(client)) {
    return u"HTML 页面";
  }
  if (client.BodyByteCount() == 0) {
    return u"空响应";
  }
  const std::u16string path = CutToCapacity(folder + u"/" + AnsiToWide(name), kPathCapacity);
  if (!client.WriteBodyToFile(path)) {
    return u"写入失败";
  }
  return {};
}

bool CqDoubanParser::FindNextPage(const std::string& host, std::u16string& next,
                                  std::string_view page, bool pageIsHttps) {
  const std::optional<NextPageLink> link = FindNextLink(page, host, pageIsHttps);
  if (!link) {
    return false;
  }
  PostLogLine(NextPageLogLine(link->link));
  next = CutToCapacity(AnsiToWide(link->address), kPageAddressCapacity);
  Post(MakeTextNotification(WMU_NEXT_PAGE, next, kPageAddressCapacity));
  return true;
}

void CqDoubanParser::PostLogLine(std::string_view narrow) { PostLogLine(AnsiToWide(narrow)); }

void CqDoubanParser::PostLogLine(std::u16string_view wide) {
  Post(MakeTextNotification(WMU_DOWNLOAD_LOG, wide, kLogLineCapacity));
}

}  // namespace fenk
