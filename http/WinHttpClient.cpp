#include "http/WinHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>

#include "http/BodyDecoding.h"
#include "http/ConnectionPool.h"
#include "http/CookieJar.h"
#include "http/CurlInit.h"
#include "http/MessageText.h"
#include "platform/AtomicFile.h"
#include "platform/SecretMemory.h"
#include "platform/StreamedFile.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"

namespace fenk {
namespace {

// The body buffer starts at this size and doubles.
constexpr size_t kFirstBodyCapacity = 10240;
// How often a transfer in flight looks at the cancel flag, at the latest.
constexpr int kCancelPollMs = 100;
constexpr long kMaxRedirects = 10;
// Room made in advance for a declared body, at most.
constexpr curl_off_t kMaxReservedBody = 256 * 1024 * 1024;
// libcurl's receive buffer; its default of 16 KiB costs a callback per 16 KiB of a photo.
constexpr long kReceiveBuffer = 256 * 1024;
// A transfer slower than this many bytes a second for the whole idle time (the send and
// receive time-outs) has stalled, even if a few bytes trickle in now and then: a photo that
// keeps just above a floor counted over the whole idle time would hold its slot for ever.
constexpr long kLeastBytesPerSecond = 1024;
// How far a compressed page is inflated to see that its stream ends; a page that inflates to
// more is refused as too large when it is read, whole or not.
constexpr size_t kLongestCheckedInflation = 64u << 20;
// What stays in memory of a body that goes to a file: enough to tell a page from a photo.
constexpr size_t kBodyStartKept = 512;

CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }
CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A proxy URL for tracing: any user information before the host is left out.
std::string WithoutUserInfo(std::string proxy) {
  const size_t start = proxy.find("://");
  const size_t at = proxy.rfind('@');
  if (at != std::string::npos) {
    proxy.erase(start == std::string::npos ? 0 : start + 3,
                at + 1 - (start == std::string::npos ? 0 : start + 3));
  }
  return proxy;
}

void TraceSend(std::string_view what) {
  Trace("WinHttpClient::Send | " + std::string(what) + "\n");
}

bool CurlAcceptsUrl(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) {
    return false;
  }
  const CURLUcode code = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  curl_url_cleanup(parsed);
  return code == CURLUE_OK;
}

long AddSaturating(uint32_t a, uint32_t b) {
  return static_cast<long>(std::min<uint64_t>(uint64_t{a} + b, LONG_MAX));
}

// The block's lines, and nothing of libcurl's own beyond what the request needs: no default
// Accept line, no form type for an empty POST.
curl_slist* HeaderList(std::u16string_view block, bool post) {
  curl_slist* list = nullptr;
  bool hasAccept = false;
  bool hasContentType = false;
  for (const std::string& line : HeaderBlockLines(block)) {
    hasAccept = hasAccept || curl_strnequal(line.c_str(), "Accept:", 7);
    hasContentType = hasContentType || curl_strnequal(line.c_str(), "Content-Type:", 13);
    list = curl_slist_append(list, line.c_str());
  }
  if (!hasAccept) {
    list = curl_slist_append(list, "Accept:");
  }
  if (post && !hasContentType) {
    list = curl_slist_append(list, "Content-Type:");
  }
  return list;
}

}  // namespace

// What one attempt received, kept only when the transfer completes.
struct WinHttpClient::Transfer {
  CURL* easy = nullptr;
  std::string headers;
  std::string body;  // the whole body, or only its start when it goes to the file
  uint64_t received = 0;
  uint64_t limit = 0;
  StreamedFile* file = nullptr;
  bool sawHeaders = false;
  bool started = false;  // the current response's first body bytes came
  bool toFile = false;
  bool outOfMemory = false;
  bool tooLarge = false;
  bool writeFailed = false;

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    Transfer& transfer = *static_cast<Transfer*>(self);
    std::string_view line(data, size * count);
    try {
      // A status line starts a new response (a redirect, a proxy's answer): the results are
      // those of the last one.
      if (StartsWith(line, "HTTP/")) {
        transfer.headers.clear();
        transfer.body.clear();
        transfer.received = 0;
        transfer.started = false;
        transfer.sawHeaders = true;
      }
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
      }
      transfer.headers.append(line).append("\r\n");
    } catch (const std::bad_alloc&) {
      transfer.outOfMemory = true;
      return 0;
    }
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    Transfer& transfer = *static_cast<Transfer*>(self);
    const size_t length = size * count;
    if (!transfer.started && !transfer.Start()) {
      return 0;
    }
    transfer.received += length;
    if (transfer.limit != 0 && transfer.received > transfer.limit) {
      transfer.tooLarge = true;
      return 0;
    }
    if (transfer.toFile) {
      if (!transfer.file->Write(data, length)) {
        transfer.writeFailed = true;
        return 0;
      }
      if (transfer.body.size() < kBodyStartKept) {
        transfer.body.append(data, std::min(length, kBodyStartKept - transfer.body.size()));
      }
      return length;
    }
    // The byte count is 32-bit and one zero byte follows the body.
    if (transfer.body.size() + length >= UINT32_MAX) {
      transfer.outOfMemory = true;
      return 0;
    }
    try {
      if (transfer.body.capacity() < kFirstBodyCapacity) {
        transfer.body.reserve(std::max(kFirstBodyCapacity, transfer.AnnouncedLength()));
      }
      transfer.body.append(data, length);
    } catch (const std::bad_alloc&) {
      transfer.outOfMemory = true;
      return 0;
    }
    return length;
  }

  // At the first body bytes of a response: its status and declared length are known now.
  bool Start() {
    started = true;
    curl_off_t declared = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (limit != 0 && declared > 0 && static_cast<uint64_t>(declared) > limit) {
      tooLarge = true;  // refused before a byte of it is kept
      return false;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    toFile = file != nullptr && status >= 200 && status <= 299;
    if (toFile && !file->Begin()) {
      writeFailed = true;
      return false;
    }
    return true;
  }

  // The body's length when the response declares it and it is plausible; room for it is made
  // at once rather than by doubling.
  size_t AnnouncedLength() const {
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return (length > 0 && length < kMaxReservedBody) ? static_cast<size_t>(length) + 1 : 0;
  }
};

WinHttpClient::WinHttpClient(std::u16string_view url)
    : m_strUrl(url), m_fnProxyLookup(DefaultUserProxyLookup()) {}

WinHttpClient::~WinHttpClient() {
  WipeText(m_strProxyPassword);
  curl_slist_free_all(m_pHeaderList);
  if (m_hSession != nullptr) {
    curl_easy_cleanup(Easy(m_hSession));
  }
  if (m_hMulti != nullptr) {
    curl_multi_cleanup(Multi(m_hMulti));
  }
}

void WinHttpClient::UseProxy(std::u16string_view proxy) { m_strProxy = proxy; }

void WinHttpClient::UseProxyCredentials(std::u16string_view user, std::u16string_view password) {
  m_strProxyUser = user;
  WipeText(m_strProxyPassword);
  m_strProxyPassword = password;
}

void WinHttpClient::SetRequestUrl(std::u16string_view url) { m_strUrl = url; }

void WinHttpClient::SetHeaderBlock(std::u16string_view block) { m_strHeaderBlock = block; }

void WinHttpClient::SetTimeouts(uint32_t resolveMs, uint32_t connectMs, uint32_t sendMs,
                                uint32_t receiveMs) {
  m_dwResolveTimeout = resolveMs;
  m_dwConnectTimeout = connectMs;
  m_dwSendTimeout = sendMs;
  m_dwReceiveTimeout = receiveMs;
}

bool WinHttpClient::Cancelled() const { return m_pCancel != nullptr && m_pCancel->load(); }

bool WinHttpClient::OpenSession() {
  if (m_hSession != nullptr) {
    return true;
  }
  InitCurlOnce();
  m_hSession = curl_easy_init();
  m_hMulti = curl_multi_init();
  return m_hSession != nullptr && m_hMulti != nullptr;
}

bool WinHttpClient::Send(std::u16string_view verb) {
  // A request refused before it is sent failed too; the last request's reason no longer holds.
  m_eLastFailure = Failure::Failed;
  if (m_strUrl.empty()) {
    return false;
  }
  const std::optional<std::string> method = NormalizeVerb(verb);
  if (!method) {
    TraceSend("unknown verb");
    return false;
  }
  if (!SplitRequestAddress(m_strUrl)) {
    TraceSend("unusable address");
    return false;
  }
  if (m_strProxy.size() > kMaxProxyLength) {
    TraceSend("proxy text too long");
    return false;
  }
  const std::string url = Utf16ToUtf8(m_strUrl);
  if (!CurlAcceptsUrl(url) || !OpenSession()) {
    TraceSend("cannot prepare the request");
    return false;
  }
  ApplyRequestOptions(*method, url);
  m_strUserProxy.clear();
  m_strFailureText.clear();
  m_bCertificateRefused = false;

  bool complete = false;
  m_eLastFailure = Failure::Failed;
  for (int attempt = 1; attempt <= AttemptLimit && !complete; ++attempt) {
    if (Cancelled()) {
      m_eLastFailure = Failure::Cancelled;
      break;
    }
    ApplyProxyOptions();
    Transfer transfer;
    transfer.limit = m_nBodyLimit;
    transfer.file = m_pBodyFile;
    const Outcome outcome = RunTransfer(transfer);
    if (outcome == Outcome::Cancelled) {
      TraceSend("cancelled");
      m_eLastFailure = Failure::Cancelled;
      break;
    }
    if (outcome == Outcome::TooLarge || outcome == Outcome::WriteFailed) {
      // Another attempt would end the same way.
      TraceSend(outcome == Outcome::TooLarge ? "body past its limit" : "body file not written");
      m_eLastFailure = outcome == Outcome::TooLarge ? Failure::TooLarge : Failure::WriteFailed;
      break;
    }
    if (outcome == Outcome::ProxyRefused) {
      m_eLastFailure = Failure::ProxyRefused;
      break;
    }
    if (outcome == Outcome::UnsupportedRedirect) {
      TraceSend("redirected to a refused scheme");
      m_eLastFailure = Failure::UnsupportedRedirect;  // the same answer would come again
      break;
    }
    // Said as too slow only when the last attempt was: a stall is tried again like a time-out.
    m_eLastFailure = outcome == Outcome::TooSlow ? Failure::TooSlow : Failure::Failed;
    if (outcome == Outcome::OutOfMemory) {
      TraceSend("out of memory");
      Keep(transfer);
      break;
    }
    if (outcome == Outcome::Complete) {
      Keep(transfer);
      complete = !(*method == "GET" && !transfer.toFile && PageCutShort());
      if (!complete) {
        TraceSend("attempt " + std::to_string(attempt) + ": page cut short");
      }
      continue;
    }
    if (outcome == Outcome::SendFailed && m_strProxy.empty()) {
      // An explicit proxy is set again on the next attempt, so only a direct send asks.
      AskUserProxy(url);
    }
  }
  curl_slist_free_all(m_pHeaderList);
  m_pHeaderList = nullptr;
  if (complete) {
    m_eLastFailure = Failure::None;
  }
  return complete;
}

void WinHttpClient::ApplyRequestOptions(const std::string& verb, const std::string& url) {
  CURL* easy = Easy(m_hSession);
  // Connections and resolved names stay; every option starts afresh.
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, Utf16ToUtf8(m_strUserAgent).c_str());
  // Bodies arrive as sent; pages are inflated by the page decoding, photos are kept as they are.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (verb == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (verb == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (verb != "POST") {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  }

  curl_slist_free_all(m_pHeaderList);
  m_pHeaderList = HeaderList(m_strHeaderBlock, verb == "POST");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_pHeaderList);
  if (!m_strReferer.empty()) {
    curl_easy_setopt(easy, CURLOPT_REFERER, Utf16ToUtf8(m_strReferer).c_str());
  }
  ApplyTrustAndCookieOptions(url);

  const long connectMs =
      m_dwConnectTimeout == 0 ? LONG_MAX : AddSaturating(m_dwConnectTimeout, m_dwResolveTimeout);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  if (m_dwSendTimeout != 0 && m_dwReceiveTimeout != 0) {
    const uint32_t idleMs = std::max(m_dwSendTimeout, m_dwReceiveTimeout);
    const uint32_t idleSeconds = (idleMs + 999) / 1000;
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLeastBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idleSeconds));
  }

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(
      easy, CURLOPT_XFERINFOFUNCTION,
      +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<WinHttpClient*>(self)->Cancelled() ? 1 : 0;
      });
}

void WinHttpClient::ApplyTrustAndCookieOptions(const std::string& url) {
  CURL* easy = Easy(m_hSession);
  // Extra trusted certificates come the way OpenSSL-based programs take them: a PEM bundle named
  // by SSL_CERT_FILE replaces the system's. Verification itself always stays on.
  if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle != nullptr && *bundle != '\0') {
    curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
  }
  // Read only, and no jar is ever set, so the user's file is never written. Cookies the site
  // sets live for this client's requests only. The file's cookies for the request's host are
  // handed to libcurl's cookie engine once a handle and host: they outlive the reset before
  // every request. (A file named by CURLOPT_COOKIEFILE waits in a list until the next transfer,
  // and this libcurl never frees that list when no transfer takes it.)
  if (!m_strCookieFile.empty() && m_strCookiesLoaded != m_strCookieFile) {
    m_strCookiesLoaded = m_strCookieFile;
    auto jar = std::make_shared<CookieJar>();
    jar->Read(m_strCookieFile);
    m_cookies = std::move(jar);
  }
  if (!m_cookies || m_cookies->Size() == 0) {
    return;
  }
  std::string host;
  if (CURLU* parsed = curl_url()) {
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
      host = part;
    }
    curl_free(part);
    curl_url_cleanup(parsed);
  }
  if (!m_cookieHosts.insert(host).second) {
    return;
  }
  for (std::string& line : m_cookies->LinesFor(host)) {
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    WipeText(line);
  }
}

void WinHttpClient::ApplyProxyOptions() {
  CURL* easy = Easy(m_hSession);
  std::string proxy = m_strUserProxy;
  if (!m_strProxy.empty()) {
    proxy = Utf16ToUtf8(m_strProxy);
    if (proxy.find("://") == std::string::npos) {
      proxy.insert(0, "http://");
    }
  }
  // Both are always set: an empty proxy means a direct connection, and an empty no-proxy list
  // keeps libcurl from taking either from the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  const bool credentials = !m_strProxy.empty() && !m_strProxyUser.empty();
  curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME,
                   credentials ? Utf16ToUtf8(m_strProxyUser).c_str() : nullptr);
  // libcurl keeps its own copy; the one made here for it is wiped at once.
  std::string password =
      credentials && !m_strProxyPassword.empty() ? Utf16ToUtf8(m_strProxyPassword) : std::string();
  curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.empty() ? nullptr : password.c_str());
  WipeText(password);
  // Basic, the scheme the proxy settings are for, and so libcurl sends the credentials with the
  // first request instead of waiting for a 407: a password proxy costs no extra round trip.
  curl_easy_setopt(easy, CURLOPT_PROXYAUTH,
                   static_cast<unsigned long>(credentials ? CURLAUTH_BASIC : CURLAUTH_ANY));
}

WinHttpClient::Outcome WinHttpClient::RunTransfer(Transfer& transfer) {
  CURL* easy = Easy(m_hSession);
  transfer.easy = easy;
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  bool cancelled = false;
  int code = CURLE_FAILED_INIT;
  if (m_pPool != nullptr && m_pPool->Usable()) {
    const ConnectionPool::Result pooled = m_pPool->Run(easy, m_pCancel);
    code = pooled.code;
    cancelled = pooled.cancelled;
  } else if (!DriveHere(code, cancelled)) {
    return Outcome::Failed;
  }
  const CURLcode result = static_cast<CURLcode>(code);
  curl_off_t sentAfter = 0;
  curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &sentAfter);

  if (cancelled || (result == CURLE_ABORTED_BY_CALLBACK && Cancelled())) {
    return Outcome::Cancelled;
  }
  if (transfer.tooLarge) {
    return Outcome::TooLarge;
  }
  if (transfer.writeFailed) {
    return Outcome::WriteFailed;
  }
  if (transfer.outOfMemory) {
    return Outcome::OutOfMemory;
  }
  if (result == CURLE_OK) {
    return Outcome::Complete;
  }
  TraceSend(std::string("transfer failed: ") + curl_easy_strerror(result));
  // The proxy refused to open a tunnel for an https address. Its 407 is the answer of this
  // request (as it is for an http address, where it arrives as the response itself); another
  // attempt with the same credentials would be refused again.
  long connectCode = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  if (connectCode == 407) {
    m_lStatusCode = connectCode;
    m_strFailureText = curl_easy_strerror(result);
    return Outcome::ProxyRefused;
  }
  m_strFailureText = curl_easy_strerror(result);
  // A scheme refused after an answer of this transfer came: that answer redirected to it.
  long answered = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answered);
  if (result == CURLE_UNSUPPORTED_PROTOCOL && transfer.sawHeaders && answered >= 300 &&
      answered <= 399) {
    return Outcome::UnsupportedRedirect;
  }
  m_bCertificateRefused = result == CURLE_PEER_FAILED_VERIFICATION;
  if (result == CURLE_OPERATION_TIMEDOUT && transfer.sawHeaders) {
    return Outcome::TooSlow;  // an answer came, then too slowly: the low-speed limit
  }
  // The request never left: no name, no connection, no TLS session, or the send itself broke.
  return (sentAfter == 0 || result == CURLE_SEND_ERROR) ? Outcome::SendFailed : Outcome::Failed;
}

bool WinHttpClient::DriveHere(int& result, bool& cancelled) {
  CURL* easy = Easy(m_hSession);
  CURLM* multi = Multi(m_hMulti);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    return false;
  }
  // Driven here rather than by curl_easy_perform so that the cancel flag is looked at every
  // few tenths of a second even while nothing arrives.
  int running = 1;
  while (running != 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      break;
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          result = message->data.result;
        }
      }
      break;
    }
    if (Cancelled()) {
      cancelled = true;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  return true;
}

void WinHttpClient::Keep(Transfer& transfer) {
  if (transfer.sawHeaders) {
    m_strHeaderText = Utf8ToUtf16(transfer.headers);
    if (std::optional<std::u16string> charset = FindResponseCharset(m_strHeaderText)) {
      m_strResponseCharset = std::move(*charset);
    }
    if (std::optional<int32_t> length = FindDeclaredLength(m_strHeaderText)) {
      m_nDeclaredLength = *length;
    }
    long status = 0;
    curl_easy_getinfo(Easy(m_hSession), CURLINFO_RESPONSE_CODE, &status);
    m_lStatusCode = status;
    const char* effective = nullptr;
    curl_easy_getinfo(Easy(m_hSession), CURLINFO_EFFECTIVE_URL, &effective);
    m_strEffectiveUrl = effective != nullptr ? effective : "";
  }
  m_body = std::move(transfer.body);
  m_nBodySize = transfer.received;
  if (transfer.toFile) {
    m_strBodyText.clear();  // a file's body is not text to read
  } else {
    ConvertBodyText(*m_body, m_strResponseCharset, m_strBodyText);
  }
}

bool WinHttpClient::PageCutShort() const {
  // A clean end of the connection says nothing about the page being whole. A compressed page
  // is whole when its stream ends (its bytes say nothing about tags); any other when its text
  // closes what it opens.
  switch (CheckCompressedEnd(*this, kLongestCheckedInflation)) {
    case CompressedEnd::NotCompressed:
      return IsTruncatedHtml(m_strBodyText);
    case CompressedEnd::Cut:
      return true;
    default:
      return false;
  }
}

void WinHttpClient::AskUserProxy(const std::string& url) {
  if (!m_fnProxyLookup) {
    return;
  }
  const std::optional<std::vector<std::string>> proxies = m_fnProxyLookup(url);
  if (!proxies) {
    TraceSend("the user's proxy configuration cannot be read");
    return;
  }
  m_strUserProxy = ChooseUserProxy(*proxies);
  if (!m_strUserProxy.empty()) {
    TraceSend("next attempt through the user's proxy " + WithoutUserInfo(m_strUserProxy));
  }
}

bool WinHttpClient::WriteBodyToFile(std::u16string_view path) {
  if (!m_body || m_body->empty() || path.empty()) {
    return false;
  }
  // Through a temporary file and a rename: a failed write leaves no half photo behind.
  if (!WriteFileAtomically(Utf16ToUtf8(path), *m_body)) {
    Trace("WinHttpClient::WriteBodyToFile | the file cannot be written\n");
    return false;
  }
  return true;
}

}  // namespace fenk
