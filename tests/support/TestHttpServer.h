// A local HTTP server for tests: 127.0.0.1 at a free port, virtual hosts by name, answering
// requests in origin form ("GET /path HTTP/1.1") and in proxy form ("GET http://host/path
// HTTP/1.1"), so a client pointed at it as its proxy reaches any host name. Replies can be
// gzip-encoded, chunked, delayed, cut short, stalled, redirected or reset part way, and every
// request is logged for assertions.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the server saw it.
struct SeenRequest {
  std::string requestLine;  // "GET http://www.douban.com/photos/album/1/ HTTP/1.1"
  std::string method;
  std::string host;    // the absolute address's host, else the Host header's; lower case, no port
  std::string target;  // path with query, in origin form even for a proxy-form request
  bool proxyForm = false;
  HeaderList headers;  // as received, in name order
  int attempt = 0;     // 1 for the first request of this host and target that reached its
                       // handler, 2 for the second...; 0 when turned away (407)
  int status = 0;      // the status answered (0 until the answer is chosen)
  int remotePort = 0;  // the client's end of the connection: equal ports, one connection

  // The first value of a header (name case ignored); empty when absent.
  std::string Header(std::string_view name) const;
  size_t HeaderCount(std::string_view name) const;
};

struct Reply {
  static constexpr size_t kNever = static_cast<size_t>(-1);
  enum class Framing { Length, Chunked, Close };

  int status = 200;
  HeaderList headers;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  // Used in place of `body` when set, so a large body served many times is never copied.
  std::shared_ptr<const std::string> sharedBody;
  // Length: a Content-Length header; Chunked: chunked transfer; Close: neither, the end of the
  // body is the end of the connection.
  Framing framing = Framing::Length;
  // The body is compressed here and labelled "Content-Encoding: gzip".
  bool gzip = false;
  // Waited before the status line goes out.
  std::chrono::milliseconds delay{0};
  // The first N attempts get the body cut just before its last "</html>".
  int cutHtmlAttempts = 0;
  // After this many body bytes, nothing more is sent for `stallFor`.
  size_t stallAt = kNever;
  std::chrono::milliseconds stallFor{0};
  // After this many body bytes (of the body as sent), the connection is reset.
  size_t resetAt = kNever;
  // When not empty, these bytes are the whole answer, written as they are, and the connection
  // ends after them (the other fields are not used).
  std::string raw;
  // A body made as it goes out and never held whole, in place of `body`: `generate` fills up to
  // the room given and returns the bytes it made, 0 at the end (it may never end). With Length
  // framing `generatedLength` is the length declared. `pieceEvery` is waited before each piece,
  // for a body that trickles.
  std::function<size_t(char* buffer, size_t room)> generate;
  uint64_t generatedLength = 0;
  size_t generatedPiece = 64 * 1024;
  std::chrono::milliseconds pieceEvery{0};

  static Reply Html(std::string body);
  static Reply Bytes(std::string body, std::string contentType);
  static Reply Redirect(std::string location, int status = 302);
  static Reply Status(int status);
};

using Handler = std::function<Reply(const SeenRequest&)>;

class TestHttpServer {
 public:
  struct Options {
    size_t threads = 32;  // connections served at once
    uint16_t port = 0;    // 0: any free port
  };

  TestHttpServer();
  explicit TestHttpServer(Options options);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  uint16_t Port() const;
  // "127.0.0.1:<port>": the text a client takes as its proxy.
  std::string ProxyText() const;
  // "http://127.0.0.1:<port>" followed by `target`.
  std::string Url(std::string_view target) const;

  // Routes, looked up as: this host with this exact target, this host with the longest prefix
  // of the target, then the same for the host "*". Anything else is answered 404. A later route
  // for the same host and target replaces the earlier one.
  void Handle(std::string host, std::string target, Handler handler);
  void HandlePrefix(std::string host, std::string prefix, Handler handler);
  // The same reply every time (its body shared, and gzip-encoded once where it can be).
  void Serve(std::string host, std::string target, Reply reply);

  // Waited before every answer, in addition to a reply's own delay.
  void SetLatency(std::chrono::milliseconds latency);
  // Every body byte of every answer goes through one pipe of this many bytes a second, as over
  // a slow line shared by all connections; 0 (the default) for no limit.
  void SetBandwidth(uint64_t bytesPerSecond);
  // From now on, proxy-form requests without these Basic credentials are answered 407.
  void RequireProxyCredentials(std::string user, std::string password);

  std::vector<SeenRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// A gzip member, and a zlib stream, of `data`.
std::string GzipCompress(std::string_view data);
std::string ZlibCompress(std::string_view data);
// Standard Base64 (with padding).
std::string Base64(std::string_view data);

}  // namespace fenk::test
