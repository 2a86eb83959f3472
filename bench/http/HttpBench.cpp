// One GET of a 2 MB photo and of a 200 KB gzip page from the local test server, as the album
// driver makes them (a fresh client per request), beside the curl program fetching the same
// addresses in the same run. Reported: MB/s of each and their ratio (above 1: Fenk is faster).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "http/BodyDecoding.h"
#include "http/WinHttpClient.h"
#include "platform/TextConvert.h"
#include "tests/support/TestHttpServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using fenk::test::Reply;

// Requests per measured round, for Fenk and for one curl process alike, so that curl's start-up
// is spread over as many transfers as Fenk's client set-up is.
constexpr int kRound = 20;

const std::u16string kBlock =
    u"Connection: keep-alive\r\n"
    u"User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/535.11 (KHTML, like Gecko) "
    u"Chrome/17.0.963.83 Safari/535.11\r\n"
    u"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    u"Accept-Encoding: gzip,deflate,sdch\r\n";

std::string PhotoBytes(size_t size) {
  std::mt19937 random(3);
  std::string bytes("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
  while (bytes.size() < size) {
    bytes += static_cast<char>(random());
  }
  return bytes;
}

// An album page: photo entries, one after another, as far as the size goes.
std::string AlbumPage(size_t size) {
  std::string page = "<html><head><title>相册</title></head><body>";
  for (int i = 0; page.size() < size; ++i) {
    const std::string id = std::to_string(1000000 + i * 7919);
    page += "<div class=\"photo_wrap\"><a href=\"http://www.douban.com/photos/photo/" + id +
            "/\" title=\"照片 " + std::to_string(i) +
            "\"><img src=\"http://img3.doubanio.com/view/photo/thumb/public/p" + id +
            ".jpg\" /></a></div>\n";
  }
  return page + "</body></html>";
}

struct Site {
  fenk::test::TestHttpServer server;
  std::string photo = PhotoBytes(2 * 1024 * 1024);
  std::string page = AlbumPage(200 * 1024);

  Site() {
    server.Serve("*", "/photo.jpg", Reply::Bytes(photo, "image/jpeg"));
    Reply gzipPage = Reply::Html(page);
    gzipPage.gzip = true;
    server.Serve("*", "/page.html", gzipPage);
  }
};

Site& TheSite() {
  static Site site;
  return site;
}

// Runs curl once for kRound fetches of `url`; false when curl cannot be run.
bool RunCurl(const std::string& url, bool decode) {
  std::vector<std::string> args = {"curl", "-s", "--noproxy", "*"};
  if (decode) {
    args.push_back("--compressed");
  }
  for (int i = 0; i < kRound; ++i) {
    args.insert(args.end(), {"-o", "/dev/null", url});
  }
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Fenk's side: kRound fresh clients, as the driver makes them; gives the bytes handed on.
size_t RunFenk(const std::string& url, bool page) {
  size_t bytes = 0;
  for (int i = 0; i < kRound; ++i) {
    fenk::WinHttpClient client(fenk::Utf8ToUtf16(url));
    client.SetHeaderBlock(kBlock);
    if (!client.Send(u"GET")) {
      return 0;
    }
    if (page) {
      const std::string text = fenk::DecodePageBody(client);
      benchmark::DoNotOptimize(text.data());
      bytes += text.size();
    } else {
      bytes += client.BodyByteCount();
    }
  }
  return bytes;
}

void Compare(benchmark::State& state, const std::string& target, bool page) {
  Site& site = TheSite();
  const std::string url = site.server.Url(target);
  const size_t size = page ? site.page.size() : site.photo.size();
  double fenkSeconds = 0;
  double curlSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (RunFenk(url, page) != size * kRound) {
      state.SkipWithError("Fenk's fetch failed");
      return;
    }
    const Clock::time_point middle = Clock::now();
    if (!RunCurl(url, page)) {
      state.SkipWithError("curl cannot be run");
      return;
    }
    const Clock::time_point end = Clock::now();
    const double fenk = std::chrono::duration<double>(middle - start).count();
    fenkSeconds += fenk;
    curlSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(fenk);
  }
  const double megabytes = static_cast<double>(size) * kRound * state.iterations() / 1e6;
  state.counters["fenk_MBps"] = megabytes / fenkSeconds;
  state.counters["curl_MBps"] = megabytes / curlSeconds;
  state.counters["fenk_vs_curl"] = curlSeconds / fenkSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(size) * kRound * state.iterations());
}

void BM_Photo2MB(benchmark::State& state) { Compare(state, "/photo.jpg", false); }
void BM_GzipPage200KB(benchmark::State& state) { Compare(state, "/page.html", true); }

BENCHMARK(BM_Photo2MB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GzipPage200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
