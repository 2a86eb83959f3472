/*
 * Runs a local HTTP server on cpp-httplib that answers by host and target, directly or as a proxy,
 * and can misbehave on request. Each request goes through Dispatch, which describes it, checks
 * proxy credentials, logs it, finds its handler and waits out the latency. The reply then goes out
 * as raw bytes on the socket, from a generator, or through a BodyWriter that stalls, resets and
 * throttles. Worker threads and the test's thread share the Impl, whose routes, log and stop flag
 * lie under one mutex. Destruction sets that flag first, so that sleeping answers wake up.
 */
#include "tests/support/TestHttpServer.h"

#include <httplib.h>
#include <strings.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/HttpWire.h"

namespace fenk::test {
namespace {

constexpr size_t kPiece = 64 * 1024;
// Pieces are smaller under a bandwidth limit, so that connections share the pipe finely.
constexpr size_t kThrottledPiece = 8 * 1024;

// Header names compare without case. The sizes are checked first because a string_view has no
// terminating null to stop at.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Changes ASCII letters only, whatever the locale, and keeps the length, so a position in the
// result is valid in the original too.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// "host:port", "[v6]:port", "user@host" -> the lower-case host alone.
std::string HostOnly(std::string_view authority) {
  // "[::1]:80" gives "::1": inside brackets the colons belong to the address. Without brackets the
  // text is cut at the last colon, or kept whole if there is none.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    return Lower(std::string(authority.substr(1, authority.find(']') - 1)));
  }
  return Lower(std::string(authority.substr(0, authority.rfind(':'))));
}

// The text cut just before its last "</html>" (case ignored); unchanged without one.
std::string CutBeforeClosingTag(const std::string& body) {
  const std::string lower = Lower(body);
  const size_t tag = lower.rfind("</html>");
  return tag == std::string::npos ? body : body.substr(0, tag);
}

// One registered handler. The host is in lower case, or "*" for every host; `target` is the whole
// target, query included, or just its beginning when `prefix` is set.
struct Route {
  std::string host;
  std::string target;
  bool prefix = false;
  Handler handler;
};

}  // namespace

// Gives the first header of that name. An absent header and an empty one both give empty text;
// HeaderCount tells them apart.
std::string SeenRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) {
      return value;
    }
  }
  return {};
}

size_t SeenRequest::HeaderCount(std::string_view name) const {
  size_t count = 0;
  for (const auto& header : headers) {
    count += SameName(header.first, name) ? 1 : 0;
  }
  return count;
}

Reply Reply::Html(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

Reply Reply::Bytes(std::string body, std::string contentType) {
  Reply reply;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

Reply Reply::Redirect(std::string location, int status) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

Reply Reply::Status(int status) {
  Reply reply;
  reply.status = status;
  reply.body = "<html><body>" + std::to_string(status) + "</body></html>";
  return reply;
}

// The state behind the server, used by cpp-httplib's worker threads and by the test's thread at
// once. Handlers and waits run without blocking the mutex, so a test can read the log or change
// routes while answers are under way. Latency and bandwidth are atomics and can change at any
// time.
struct TestHttpServer::Impl {
  httplib::Server server;
  std::thread listener;
  uint16_t port = 0;

  mutable std::mutex mutex;  // routes, log, counters, credentials
  std::condition_variable stopped;
  bool stopping = false;
  std::vector<Route> routes;
  std::vector<SeenRequest> log;
  std::map<std::string, int> attempts;
  std::string proxyAuthorization;  // the expected header value; empty when none is asked
  std::atomic<int64_t> latencyMs{0};
  std::atomic<uint64_t> bytesPerSecond{0};
  std::mutex pipeMutex;
  std::chrono::steady_clock::time_point pipeFree{};  // when the shared pipe has sent everything

  // Waits until `bytes` more have gone through the pipe; false when the server is stopping.
  bool Throttle(size_t bytes) {
    // Read again for every piece, so a new limit also reaches answers already being sent.
    const uint64_t rate = bytesPerSecond.load();
    if (rate == 0) {
      return true;
    }
    std::chrono::steady_clock::time_point sent;
    {
      std::lock_guard lock(pipeMutex);
      const auto now = std::chrono::steady_clock::now();
      // Each piece books its time behind what is already booked, for all connections together. At
      // 1,000,000 bytes a second a piece of 8192 bytes takes 8192 µs, and a second connection
      // asking at the same moment is let go after 16384 µs. Taking the later of pipeFree and now
      // keeps idle time from piling up as credit.
      pipeFree = std::max(pipeFree, now) + std::chrono::microseconds(bytes * 1000000 / rate);
      sent = pipeFree;
    }
    // The wait happens after pipeMutex is released, so other connections can book meanwhile.
    // Rounding up to whole milliseconds keeps a short wait from becoming none.
    const auto left = sent - std::chrono::steady_clock::now();
    return left <= std::chrono::steady_clock::duration::zero() ||
           Wait(std::chrono::ceil<std::chrono::milliseconds>(left));
  }

  // Waits, and gives false when the server is stopping meanwhile.
  bool Wait(std::chrono::milliseconds duration) {
    // wait_for gives the value of `stopping`, even for a zero duration, so a server that is
    // stopping is noticed without any latency set.
    std::unique_lock lock(mutex);
    return !stopped.wait_for(lock, duration, [this] { return stopping; });
  }

  // Looks through the routes of the host itself before those of "*", so even a prefix of the host
  // beats an exact target of "*". Within one host an exact target wins, then the longest prefix:
  // "/a/b/c" goes to "/a/b" rather than "/a". The handler is returned as a copy, to be called
  // after the lock is released; an empty one means no route.
  Handler FindHandler(const std::string& host, const std::string& target) const {
    std::lock_guard lock(mutex);
    for (const std::string& name : {host, std::string("*")}) {
      const Route* best = nullptr;
      for (const Route& route : routes) {
        if (route.host != name) {
          continue;
        }
        if (!route.prefix && route.target == target) {
          return route.handler;
        }
        if (route.prefix && target.compare(0, route.target.size(), route.target) == 0 &&
            (best == nullptr || route.target.size() > best->target.size())) {
          best = &route;
        }
      }
      if (best != nullptr) {
        return best->handler;
      }
    }
    return {};
  }

  static SeenRequest Describe(const httplib::Request& request) {
    SeenRequest seen;
    seen.method = request.method;
    seen.remotePort = request.remote_port;
    seen.requestLine = request.method + " " + request.target + " " + request.version;
    for (const auto& [name, value] : request.headers) {
      // cpp-httplib files the connection's addresses among the headers.
      if (name != "LOCAL_ADDR" && name != "LOCAL_PORT" && name != "REMOTE_ADDR" &&
          name != "REMOTE_PORT") {
        seen.headers.emplace_back(name, value);
      }
    }
    const std::string& target = request.target;
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos && target.find('/') > scheme) {
      seen.proxyForm = true;
      const size_t authorityEnd = target.find_first_of("/?", scheme + 3);
      seen.host = HostOnly(std::string_view(target).substr(scheme + 3, authorityEnd - scheme - 3));
      seen.target = authorityEnd == std::string::npos ? "/" : target.substr(authorityEnd);
      if (seen.target.front() == '?') {
        seen.target.insert(0, "/");
      }
    } else {
      seen.host = HostOnly(request.get_header_value("Host"));
      seen.target = target;
    }
    return seen;
  }

  // Logs the request; gives its place in the log.
  size_t Record(SeenRequest& seen, bool admitted) {
    std::lock_guard lock(mutex);
    if (admitted) {
      // Attempts count per host and target whatever the method, from 1. Requests refused for their
      // credentials do not count, so a handler sees attempt 1 on the first one let in.
      seen.attempt = ++attempts[seen.host + " " + seen.target];
    }
    log.push_back(seen);
    return log.size() - 1;
  }

  void NoteStatus(size_t index, int status) {
    std::lock_guard lock(mutex);
    // ClearRequests may have emptied the log since Record gave out this index.
    if (index < log.size()) {
      log[index].status = status;
    }
  }

  // Credentials are asked only of requests in proxy form. The header must equal the expected text
  // exactly.
  bool Admitted(const SeenRequest& seen) const {
    std::lock_guard lock(mutex);
    return !seen.proxyForm || proxyAuthorization.empty() ||
           seen.Header("Proxy-Authorization") == proxyAuthorization;
  }

  void Dispatch(const httplib::Request& request, httplib::Response& response);
  void AnswerGenerated(Reply reply, const httplib::Request& request, httplib::Response& response);
  void Answer(Reply reply, int attempt, const httplib::Request& request,
              httplib::Response& response);
  void AnswerRaw(const std::string& raw, const httplib::Request& request);
};

void TestHttpServer::Impl::Dispatch(const httplib::Request& request, httplib::Response& response) {
  // Described before Accept-Encoding is taken out below, so the log and the handler still see what
  // the client sent.
  SeenRequest seen = Describe(request);
  // cpp-httplib would compress text answers itself for a client that accepts gzip; replies
  // decide their encoding themselves. The request object is cpp-httplib's own, not const.
  const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");

  if (!Admitted(seen)) {
    const size_t index = Record(seen, false);
    Reply refusal = Reply::Status(407);
    refusal.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"fenk-test\"");
    NoteStatus(index, refusal.status);
    // Attempt 0 keeps the refusal out of the range in which Answer cuts pages short.
    Answer(std::move(refusal), 0, request, response);
    return;
  }
  const size_t index = Record(seen, true);
  const Handler handler = FindHandler(seen.host, seen.target);
  // Called on a worker thread with no lock held; several calls may run at once, so a handler must
  // guard its own state.
  Reply reply = handler ? handler(seen) : Reply::Status(404);
  // The status is in the log before the client can see the answer. A raw reply carries its status,
  // if any, inside its bytes, so 0 is noted.
  NoteStatus(index, reply.raw.empty() ? reply.status : 0);
  // The server's latency and the reply's own delay add up. When the server stops during the wait,
  // the planned reply is dropped.
  if (!Wait(std::chrono::milliseconds(latencyMs.load()) + reply.delay)) {
    response.status = 503;
    return;
  }
  if (!reply.raw.empty()) {
    AnswerRaw(reply.raw, request);
    return;
  }
  Answer(std::move(reply), seen.attempt, request, response);
}

void TestHttpServer::Impl::AnswerRaw(const std::string& raw, const httplib::Request& request) {
  const int fd = FindConnection(request.local_port, request.remote_port);
  if (fd < 0) {
    return;
  }
  size_t sent = 0;
  // send may take only part of the bytes, so it is repeated from where it stopped; an error ends
  // the attempt.
  while (sent < raw.size()) {
    const ssize_t n = ::send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      break;
    }
    sent += static_cast<size_t>(n);
  }
  // The peer sees the end of the stream; cpp-httplib's own answer then fails to go out and
  // it closes the connection.
  ::shutdown(fd, SHUT_WR);
}

namespace {

// Hands a body to cpp-httplib piece by piece, pausing or resetting where the reply asks.
struct BodyWriter {
  // `body` refers to the text that `shared` keeps alive. `shared` must stay declared before it, as
  // members are initialised in the order of declaration.
  std::shared_ptr<const std::string> shared;
  const std::string& body;
  explicit BodyWriter(std::shared_ptr<const std::string> text)
      : shared(std::move(text)), body(*shared) {}

  size_t stallAt = Reply::kNever;
  std::chrono::milliseconds stallFor{0};
  size_t resetAt = Reply::kNever;
  // The pause happens once; afterwards stallAt no longer limits the pieces.
  bool stalled = false;
  int localPort = 0;
  int remotePort = 0;
  std::function<bool(std::chrono::milliseconds)> wait;
  std::function<bool(size_t)> throttle;
  size_t piece = kPiece;

  // Writes the piece that starts at `offset`; false ends the connection.
  bool Next(size_t offset, httplib::DataSink& sink) {
    // Checked ahead of the stall, so a reply with both at the same offset is reset without
    // pausing.
    if (offset >= resetAt) {
      wait(std::chrono::milliseconds(10));  // let what was sent reach the peer first
      const int fd = FindConnection(localPort, remotePort);
      if (fd >= 0) {
        ResetConnection(fd);
      }
      return false;
    }
    if (offset >= stallAt && !stalled) {
      stalled = true;
      if (!wait(stallFor)) {
        return false;
      }
    }
    // A piece ends early at the stall or reset point, so exactly that many bytes go out before it.
    // With pieces of 65536, a body of 200000 and stallAt 100000, the writes end at 65536 and
    // 100000; after the pause they end at 165536 and 200000.
    size_t end = std::min(body.size(), offset + piece);
    if (!stalled && stallAt > offset) {
      end = std::min(end, stallAt);
    }
    end = std::min(end, resetAt);
    // The piece's time in the shared pipe is waited for before it is written.
    if (end > offset && !throttle(end - offset)) {
      return false;
    }
    return end <= offset || sink.write(body.data() + offset, end - offset);
  }

  // With a reset planned the body does not count as finished, so Next is called once more and can
  // reset even when resetAt equals the body's size.
  bool Finished(size_t offset) const { return offset >= body.size() && resetAt == Reply::kNever; }
};

}  // namespace

// Turns a reply into a cpp-httplib response: cuts and compresses the body, copies status and
// headers, then picks how the body is framed. The body is mostly not sent here: cpp-httplib calls
// the provider set below after this method has returned.
void TestHttpServer::Impl::Answer(Reply reply, int attempt, const httplib::Request& request,
                                  httplib::Response& response) {
  std::shared_ptr<const std::string> body =
      reply.sharedBody ? reply.sharedBody
                       : std::make_shared<const std::string>(std::move(reply.body));
  // With cutHtmlAttempts 2, attempts 1 and 2 get the cut page and attempt 3 the whole one. The cut
  // comes before gzip, as the tag cannot be found in compressed bytes.
  if (attempt >= 1 && attempt <= reply.cutHtmlAttempts) {
    body = std::make_shared<const std::string>(CutBeforeClosingTag(*body));
  }
  if (reply.gzip) {
    body = std::make_shared<const std::string>(GzipCompress(*body));
    // Added before the loop that copies the headers, or it would not reach the response.
    reply.headers.emplace_back("Content-Encoding", "gzip");
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) {
    response.set_header(name, value);
  }
  if (reply.generate) {
    AnswerGenerated(std::move(reply), request, response);
    return;
  }
  // An empty body of known length has no piece to write. With the other framings it still goes
  // through the writer, which ends the stream.
  if (body->empty() && reply.framing == Reply::Framing::Length) {
    response.set_content("", reply.contentType);
    return;
  }
  // Shared, because the provider outlives this call and its copies must agree on whether the stall
  // has happened.
  auto writer = std::make_shared<BodyWriter>(std::move(body));
  writer->stallAt = reply.stallAt;
  writer->stallFor = reply.stallFor;
  writer->resetAt = reply.resetAt;
  writer->localPort = request.local_port;
  writer->remotePort = request.remote_port;
  writer->wait = [this](std::chrono::milliseconds duration) { return Wait(duration); };
  writer->throttle = [this](size_t bytes) { return Throttle(bytes); };
  // The piece size is fixed when the answer starts, while Throttle reads the rate for every piece.
  writer->piece = bytesPerSecond.load() == 0 ? kPiece : kThrottledPiece;
  const size_t length = writer->body.size();
  switch (reply.framing) {
    case Reply::Framing::Length:
      response.set_content_provider(length, reply.contentType,
                                    [writer](size_t offset, size_t, httplib::DataSink& sink) {
                                      return writer->Next(offset, sink);
                                    });
      break;
    case Reply::Framing::Chunked:
    case Reply::Framing::Close: {
      // Close announces no length and no chunks: the client knows the body is complete only when
      // the connection ends.
      const bool closeAtEnd = reply.framing == Reply::Framing::Close;
      auto provider = [writer, closeAtEnd](size_t offset, httplib::DataSink& sink) {
        if (writer->Finished(offset)) {
          sink.done();
          // cpp-httplib would keep the connection for another request, and the client would
          // wait for the end of a body that has no other end.
          if (closeAtEnd) {
            const int fd = FindConnection(writer->localPort, writer->remotePort);
            if (fd >= 0) {
              ::shutdown(fd, SHUT_WR);
            }
          }
          return true;
        }
        return writer->Next(offset, sink);
      };
      if (reply.framing == Reply::Framing::Chunked) {
        response.set_chunked_content_provider(reply.contentType, provider);
      } else {
        response.set_content_provider(reply.contentType, provider);
      }
      break;
    }
  }
}

// Sends a body that is made while it goes out, so it need not fit in memory. Neither stallAt,
// resetAt nor the bandwidth limit applies here; pieceEvery sets the pace instead.
void TestHttpServer::Impl::AnswerGenerated(Reply reply, const httplib::Request& request,
                                           httplib::Response& response) {
  struct Generator {
    std::function<size_t(char*, size_t)> generate;
    std::vector<char> piece;
    std::chrono::milliseconds every{0};
    int localPort = 0;
    int remotePort = 0;
    bool ended = false;
  };
  auto generator = std::make_shared<Generator>();
  generator->generate = std::move(reply.generate);
  generator->piece.resize(reply.generatedPiece);
  generator->every = reply.pieceEvery;
  generator->localPort = request.local_port;
  generator->remotePort = request.remote_port;
  const bool closeAtEnd = reply.framing == Reply::Framing::Close;
  // The offset is ignored: the generator keeps its own place and is asked for one piece after
  // another. The pause comes before every piece, the first included, and a stopping server ends
  // it.
  auto next = [this, generator, closeAtEnd](size_t, httplib::DataSink& sink) {
    if (generator->every.count() > 0 && !Wait(generator->every)) {
      return false;
    }
    const size_t made = generator->generate(generator->piece.data(), generator->piece.size());
    // A generator says it is done by making 0 bytes.
    if (made == 0) {
      sink.done();
      if (closeAtEnd) {
        const int fd = FindConnection(generator->localPort, generator->remotePort);
        if (fd >= 0) {
          ::shutdown(fd, SHUT_WR);
        }
      }
      return true;
    }
    return sink.write(generator->piece.data(), made);
  };
  switch (reply.framing) {
    case Reply::Framing::Length:
      // The length is announced before anything is made, so the pieces have to add up to
      // generatedLength.
      response.set_content_provider(
          reply.generatedLength, reply.contentType,
          [next](size_t offset, size_t, httplib::DataSink& sink) { return next(offset, sink); });
      break;
    case Reply::Framing::Chunked:
      response.set_chunked_content_provider(reply.contentType, next);
      break;
    case Reply::Framing::Close:
      response.set_content_provider(reply.contentType, next);
      break;
  }
}

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options) : m_impl(std::make_unique<Impl>()) {
  // A client that goes away mid-answer must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // The handlers hold a reference to the Impl, not to this object; it lives on the heap until the
  // listener has been joined.
  Impl& impl = *m_impl;
  const size_t threads = options.threads;
  // A worker stays with its connection while that is kept alive, so the number of threads bounds
  // how many connections are served at once. cpp-httplib owns the pool.
  impl.server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // High enough that a client's connection is not closed after a handful of requests.
  impl.server.set_keep_alive_max_count(100000);
  impl.server.set_keep_alive_timeout(5);
  impl.server.set_tcp_nodelay(true);
  const auto dispatch = [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.Dispatch(request, response);
  };
  // One pattern takes everything, because the routing by host and by target with its query is done
  // in FindHandler. HEAD requests come through Get as well.
  impl.server.Get(".*", dispatch);
  impl.server.Post(".*", dispatch);
  impl.server.Put(".*", dispatch);
  impl.server.Delete(".*", dispatch);
  impl.server.Options(".*", dispatch);
  // cpp-httplib is built with a listen backlog of 5: a burst of connections would overflow it
  // and wait a second for the SYN to be sent again. Listening again widens the queue.
  int listening = -1;
  // Setting this callback replaces the library's default options, so they are applied by hand. It
  // must be set before binding, when the socket is made and its descriptor can be noted.
  impl.server.set_socket_options([&listening](int fd) {
    httplib::default_socket_options(fd);
    listening = fd;
  });
  // Port 0 lets the system choose a free one; a fixed port that cannot be bound becomes -1 and
  // fails the check below.
  const int port = options.port == 0 ? impl.server.bind_to_any_port("127.0.0.1")
                   : impl.server.bind_to_port("127.0.0.1", options.port) ? options.port
                                                                         : -1;
  if (port <= 0 || listening < 0 || ::listen(listening, SOMAXCONN) != 0) {
    throw std::runtime_error("the test server cannot listen");
  }
  impl.port = static_cast<uint16_t>(port);
  impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
  // The constructor returns only once the server runs. A stop sent earlier would have no effect on
  // it, and the join in the destructor would then wait for ever.
  while (!impl.server.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestHttpServer::~TestHttpServer() {
  {
    // The flag is set under the mutex the waits use, so none can miss it between its check and its
    // sleep. Waking them before stop lets the workers finish, and the join then waits for the
    // listener.
    std::lock_guard lock(m_impl->mutex);
    m_impl->stopping = true;
  }
  m_impl->stopped.notify_all();
  m_impl->server.stop();
  m_impl->listener.join();
}

uint16_t TestHttpServer::Port() const { return m_impl->port; }

std::string TestHttpServer::ProxyText() const {
  return "127.0.0.1:" + std::to_string(m_impl->port);
}

std::string TestHttpServer::Url(std::string_view target) const {
  return "http://" + ProxyText() + std::string(target);
}

void TestHttpServer::Handle(std::string host, std::string target, Handler handler) {
  std::lock_guard lock(m_impl->mutex);
  // Hosts of requests are put in lower case by HostOnly, so routes must be too.
  host = Lower(std::move(host));
  // A second handler for the same host and target replaces the first; a prefix route with the same
  // text stays. Requests that already have their copy of the old handler finish with it.
  std::erase_if(m_impl->routes, [&](const Route& route) {
    return !route.prefix && route.host == host && route.target == target;
  });
  m_impl->routes.push_back({std::move(host), std::move(target), false, std::move(handler)});
}

void TestHttpServer::HandlePrefix(std::string host, std::string prefix, Handler handler) {
  std::lock_guard lock(m_impl->mutex);
  host = Lower(std::move(host));
  // Replaces only a prefix route with the same text, as Handle does for exact targets.
  std::erase_if(m_impl->routes, [&](const Route& route) {
    return route.prefix && route.host == host && route.target == prefix;
  });
  m_impl->routes.push_back({std::move(host), std::move(prefix), true, std::move(handler)});
}

void TestHttpServer::Serve(std::string host, std::string target, Reply reply) {
  if (!reply.sharedBody) {
    // The handler below copies the reply for every request; with the body behind a shared pointer
    // the copies do not duplicate its bytes.
    reply.sharedBody = std::make_shared<const std::string>(std::move(reply.body));
    reply.body.clear();
  }
  // Compressed once here rather than on each request, and `gzip` is cleared so that Answer does
  // not compress again. A page to be cut must stay plain until Answer has cut it.
  if (reply.gzip && reply.cutHtmlAttempts == 0) {
    reply.sharedBody = std::make_shared<const std::string>(GzipCompress(*reply.sharedBody));
    reply.gzip = false;
    reply.headers.emplace_back("Content-Encoding", "gzip");
  }
  auto shared = std::make_shared<const Reply>(std::move(reply));
  Handle(std::move(host), std::move(target), [shared](const SeenRequest&) { return *shared; });
}

void TestHttpServer::SetLatency(std::chrono::milliseconds latency) {
  m_impl->latencyMs.store(latency.count());
}

void TestHttpServer::SetBandwidth(uint64_t bytesPerSecond) {
  m_impl->bytesPerSecond.store(bytesPerSecond);
}

void TestHttpServer::RequireProxyCredentials(std::string user, std::string password) {
  std::lock_guard lock(m_impl->mutex);
  // User "u" and password "p" give "Basic dTpw", the text Admitted compares with.
  m_impl->proxyAuthorization = "Basic " + Base64(user + ":" + password);
}

// A copy of the log in order of arrival; a request still being handled may not have its status
// yet.
std::vector<SeenRequest> TestHttpServer::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->log;
}

size_t TestHttpServer::RequestCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->log.size();
}

void TestHttpServer::ClearRequests() {
  std::lock_guard lock(m_impl->mutex);
  // The attempt counters go on: a target asked for twice before the clearing has attempt 3 next.
  m_impl->log.clear();
}

}  // namespace fenk::test
