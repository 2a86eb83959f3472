// One HTTP request and its whole response, over libcurl.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "http/UserProxy.h"

struct curl_slist;

namespace fenk {

class ConnectionPool;
class CookieJar;
class StreamedFile;

class WinHttpClient {
 public:
  static constexpr int AttemptLimit = 3;

  explicit WinHttpClient(std::u16string_view url = {});
  ~WinHttpClient();
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

  // "host:port"; empty means a direct connection.
  void UseProxy(std::u16string_view proxy);
  // An empty user means no credentials; the password is used only with a user.
  void UseProxyCredentials(std::u16string_view user, std::u16string_view password);
  void SetRequestUrl(std::u16string_view url);
  // Extra request header lines, each ended by CR LF; sent once with every attempt.
  void SetHeaderBlock(std::u16string_view block);
  // A "Referer" header beside the block for the requests from now on; empty sends none.
  void SetReferer(std::u16string_view referer) { m_strReferer = referer; }
  // A cookies file in the Netscape format, read for every request from now on and never
  // written; empty uses no cookies. The values go on the wire only, never into a trace line.
  void SetCookieFile(std::string_view path) {
    m_strCookieFile = path;
    m_strCookiesLoaded.clear();
    m_cookies.reset();
  }
  // Cookies read once for many clients, in place of a file of this client's own; null: none.
  void UseCookies(std::shared_ptr<const CookieJar> cookies) {
    m_strCookieFile.clear();
    m_cookies = std::move(cookies);
  }

  // Milliseconds; 0 means no limit. Name resolution counts against the connect limit as well
  // as its own; send and receive mean "no progress for that long" (whole seconds).
  void SetTimeouts(uint32_t resolveMs, uint32_t connectMs, uint32_t sendMs, uint32_t receiveMs);
  // When the flag turns true, a transfer in flight ends within a fraction of a second and
  // Send gives false without further attempts. The flag must outlive the client.
  void SetCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }
  // Where the user's proxy configuration comes from (DefaultUserProxyLookup() unless set).
  void SetUserProxyLookup(UserProxyLookup lookup) { m_fnProxyLookup = std::move(lookup); }

  // A body larger than this many bytes as sent ends the transfer (at once when its declared
  // length says so): Send gives false without another attempt and LastFailure() is TooLarge.
  // 0, the default, sets no limit.
  void SetBodyLimit(uint64_t bytes) { m_nBodyLimit = bytes; }
  // The body of a successful answer (2xx) goes into `file` as it arrives instead of memory;
  // BodyBytes() then holds only its first bytes, enough to tell what it is. The body is in the
  // file after a true Send, to be committed by the caller. Null (the default) keeps bodies in
  // memory. The file must outlive every Send it is set for.
  void SetBodyFile(StreamedFile* file) { m_pBodyFile = file; }

  // Transfers run through `pool` (and its connections) instead of this client's own; null, the
  // default, keeps them here. The pool must outlive every Send it is set for.
  void UsePool(ConnectionPool* pool) { m_pPool = pool; }

  enum class Failure {
    None,
    Failed,
    Cancelled,
    TooLarge,
    WriteFailed,
    ProxyRefused,
    TooSlow,
    UnsupportedRedirect
  };
  // Why the last Send gave false. ProxyRefused: the proxy answered 407 to the tunnel of an https
  // address (StatusCode() is then 407); over http a 407 is an answer like any other. TooSlow:
  // the answer came slower than 1 KiB a second for the whole idle time. UnsupportedRedirect: an
  // answer redirected to an address of a scheme never followed (only http and https are).
  Failure LastFailure() const { return m_eLastFailure; }

  // Sends one GET, POST or HEAD request (verb case ignored) and receives the whole response,
  // up to AttemptLimit attempts. Redirects of GET and HEAD are followed; the results are those
  // of the final response.
  bool Send(std::u16string_view verb);

  // Results of the last response held; each keeps its value when a later Send cannot renew it.
  std::u16string HeaderText() const { return m_strHeaderText; }
  std::u16string BodyText() const { return m_strBodyText; }
  // Null before a body; otherwise always followed by a zero byte.
  const char* BodyBytes() const { return m_body ? m_body->c_str() : nullptr; }
  uint32_t BodyByteCount() const { return m_body ? static_cast<uint32_t>(m_body->size()) : 0; }
  int32_t DeclaredLength() const { return m_nDeclaredLength; }
  // The length of the last body, held in memory or gone to the body file.
  uint64_t BodySize() const { return m_nBodySize; }
  const std::u16string& ResponseCharset() const { return m_strResponseCharset; }
  // The HTTP status of the response whose headers are held; 0 when none came.
  long StatusCode() const { return m_lStatusCode; }
  // The address the last response came from, after the redirects followed; empty when none
  // came.
  const std::string& EffectiveUrl() const { return m_strEffectiveUrl; }
  // Why the last transfer failed, in libcurl's words (empty when it did not); never holds a
  // header or cookie value.
  const std::string& FailureText() const { return m_strFailureText; }
  // The last transfer failed because the server's certificate could not be verified.
  bool CertificateRefused() const { return m_bCertificateRefused; }

  // Writes the body to `path` through a temporary file in the same folder, so a failed write
  // leaves no half file behind. False for no body or an empty one (nothing is created).
  bool WriteBodyToFile(std::u16string_view path);

 private:
  struct Transfer;
  enum class Outcome {
    Complete,
    Failed,
    SendFailed,
    Cancelled,
    OutOfMemory,
    TooLarge,
    WriteFailed,
    ProxyRefused,
    TooSlow,
    UnsupportedRedirect
  };

  bool OpenSession();
  bool Cancelled() const;
  void ApplyRequestOptions(const std::string& verb, const std::string& url);
  void ApplyProxyOptions();
  void ApplyTrustAndCookieOptions(const std::string& url);
  Outcome RunTransfer(Transfer& transfer);
  // Runs the transfer on this client's own multi handle; false when it could not start.
  bool DriveHere(int& result, bool& cancelled);
  void Keep(Transfer& transfer);
  // The page held is cut short: a GET answer that another attempt may bring whole.
  bool PageCutShort() const;
  void AskUserProxy(const std::string& url);

  void* m_hSession = nullptr;           // CURL*, kept from the first Send on
  void* m_hMulti = nullptr;             // CURLM*, drives the transfer so a cancel is seen at once
  curl_slist* m_pHeaderList = nullptr;  // the header block of the current Send

  std::u16string m_strUrl;
  std::u16string m_strHeaderText;
  std::u16string m_strBodyText;
  std::u16string m_strResponseCharset;
  std::optional<std::string> m_body;
  int32_t m_nDeclaredLength = 0;
  long m_lStatusCode = 0;
  uint64_t m_nBodySize = 0;
  uint64_t m_nBodyLimit = 0;
  StreamedFile* m_pBodyFile = nullptr;
  ConnectionPool* m_pPool = nullptr;
  Failure m_eLastFailure = Failure::None;

  std::u16string m_strHeaderBlock;
  std::u16string m_strReferer;
  std::string m_strCookieFile;
  std::string m_strCookiesLoaded;              // the cookies file m_cookies was read from
  std::shared_ptr<const CookieJar> m_cookies;  // the cookies of the file, or handed over
  std::set<std::string> m_cookieHosts;         // the hosts whose cookies the handle has taken in
  std::string m_strEffectiveUrl;
  std::string m_strFailureText;
  bool m_bCertificateRefused = false;
  std::u16string m_strProxy;
  std::u16string m_strProxyUser;
  std::u16string m_strProxyPassword;
  std::u16string m_strUserAgent = u"WinHttpClient";
  std::string m_strUserProxy;  // from the user's configuration, for the rest of one Send

  uint32_t m_dwResolveTimeout = 0;
  uint32_t m_dwConnectTimeout = 60000;
  uint32_t m_dwSendTimeout = 30000;
  uint32_t m_dwReceiveTimeout = 30000;

  const std::atomic<bool>* m_pCancel = nullptr;
  UserProxyLookup m_fnProxyLookup;
};

}  // namespace fenk
