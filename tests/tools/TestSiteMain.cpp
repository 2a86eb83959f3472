// fenk-testsite: a local copy of the photo site, to try Fenk without the internet.
// Point Fenk's proxy at the address it prints and paste one of the album addresses.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/AlbumSiteToday.h"
#include "tests/support/SiteCollections.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Indexed by an album's kind, which starts at 1, so the empty first entry only fills slot 0. A new
// kind needs a name here, or the listing in main would read past the end.
const char* const kKindNames[] = {"", "personal", "site", "event", "online"};

// The caller picks the stream: a request for help goes to stdout with exit status 0, a bad command
// line to stderr with status 2.
void Usage(std::FILE* out) {
  std::fputs(
      "Usage: fenk-testsite [options]\n"
      "Serves albums of all four kinds as the photo site would, directly and as a proxy.\n"
      "  --port N          listen on 127.0.0.1:N (default: a free port)\n"
      "  --albums N        albums of each kind (default 1)\n"
      "  --pages N         pages of each album (default 3)\n"
      "  --photos N        photos on each page (default 4)\n"
      "  --album-photos N  photos in each album: as many pages as they fill, the last\n"
      "                    one shorter (--pages is then not used)\n"
      "  --photo-size WxH  size of the full photos (default 320x240)\n"
      "  --photo-hosts N   spread the photos over the image hosts img1 to imgN\n"
      "                    (default: all on img3)\n"
      "  --latency MS      wait before every answer (default 0)\n"
      "  --bandwidth KBIT  all answers share a line of KBIT kilobits a second\n"
      "                    (default: no limit)\n"
      "  --photo-list FILE write the full-size photo addresses of the personal album\n"
      "                    to FILE, one a line\n"
      "  --gzip on|off     gzip-encoded pages (default on)\n"
      "  --busy-pages N    answer every page N times with an error page first\n"
      "  --busy-status S   the status of those answers (default 500)\n"
      "  --retry-after S   those answers ask for a wait of S seconds (Retry-After)\n"
      "  --threads N       connections served at once (default 32); a kept connection\n"
      "                    holds one until it has been idle for 5 seconds\n"
      "  --wall-after N    the walled album of today's face sends pages after the\n"
      "                    first N to the security check (default 1)\n"
      "  --cookies-file FILE  write a cookies file (Netscape format) with the signed-in\n"
      "                    cookie of today's face to FILE\n"
      "Beside the albums in the site's old form it serves three in today's form (photos\n"
      "on the image hosts in sizes s, m, l and raw, JPEG and WebP, a private album, a\n"
      "security check);\n"
      "send SIGUSR1 to lift the security check.\n"
      "  --grow N          send SIGUSR2 to add N photos (default 4) to the last page of\n"
      "                    the first personal album, as its owner would\n",
      out);
}

// Takes the whole text or fails: "12x" stops at the x, an empty text holds no number, and one too
// large for an int is an error. "-1" parses but is turned down by the last test. `value` may
// already be overwritten when this returns false, so a caller must not go on with it; main exits.
bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  fenk::test::AlbumSiteOptions options;
  // Port 0 stands for any free port; the one really taken is read back from the server when it is
  // printed.
  int port = 0;
  // 0 means no limit. It can only come from leaving the option out, since `--bandwidth` itself
  // asks for more than 0.
  int kilobits = 0;
  int threads = 32;
  std::string photoList;
  std::string cookiesFile;
  int wallAfter = 1;
  int grow = 4;
  // Options come in pairs of name and value, so each round takes two arguments. Help is the
  // exception and is tested before a value is asked for.
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "-h" || option == "--help") {
      Usage(stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      Usage(stderr);
      return 2;
    }
    // Moves `i` on to the value. The error message below relies on this: there argv[i - 1] is the
    // option and argv[i] its value.
    const std::string_view value = argv[++i];
    bool ok = true;
    if (option == "--port") {
      // ParseInt already rules out negative numbers, so this upper bound is what lets the later
      // cast to uint16_t keep the number whole.
      ok = ParseInt(value, port) && port <= 65535;
    } else if (option == "--albums") {
      ok = ParseInt(value, options.albumsPerKind);
    } else if (option == "--pages") {
      ok = ParseInt(value, options.pages) && options.pages > 0;
    } else if (option == "--photos") {
      ok = ParseInt(value, options.photosPerPage);
    } else if (option == "--album-photos") {
      ok = ParseInt(value, options.photosPerAlbum) && options.photosPerAlbum > 0;
    } else if (option == "--bandwidth") {
      ok = ParseInt(value, kilobits) && kilobits > 0;
    } else if (option == "--photo-list") {
      photoList = std::string(value);
      ok = !photoList.empty();
    } else if (option == "--photo-size") {
      // Split at the first x: "640x480" gives 640 and 480. "640x" fails on its empty second half,
      // and "640x480x2" fails because "480x2" is not a number.
      const size_t x = value.find('x');
      ok = x != std::string_view::npos && ParseInt(value.substr(0, x), options.photoWidth) &&
           ParseInt(value.substr(x + 1), options.photoHeight) && options.photoWidth > 0 &&
           options.photoHeight > 0;
    } else if (option == "--photo-hosts") {
      ok = ParseInt(value, options.photoHosts) && options.photoHosts > 0;
    } else if (option == "--threads") {
      ok = ParseInt(value, threads) && threads > 0 && threads <= 4096;
    } else if (option == "--latency") {
      ok = ParseInt(value, options.latencyMs);
    } else if (option == "--grow") {
      ok = ParseInt(value, grow) && grow > 0;
    } else if (option == "--wall-after") {
      ok = ParseInt(value, wallAfter) && wallAfter > 0;
    } else if (option == "--cookies-file") {
      cookiesFile = std::string(value);
      ok = !cookiesFile.empty();
    } else if (option == "--busy-pages") {
      ok = ParseInt(value, options.busyPages);
    } else if (option == "--busy-status") {
      ok = ParseInt(value, options.busyStatus) && options.busyStatus >= 100 &&
           options.busyStatus <= 599;
    } else if (option == "--retry-after") {
      // ParseInt writes to an int, so the number passes through a local on its way to the option.
      int seconds = 0;
      ok = ParseInt(value, seconds);
      options.retryAfterSeconds = seconds;
    } else if (option == "--gzip") {
      // Anything but the two words is an error, so a slip such as "On" is reported and not taken
      // as off.
      ok = value == "on" || value == "off";
      options.gzip = value == "on";
    } else {
      ok = false;
    }
    // One check serves every branch above, an unknown option included. Values half set by a failed
    // branch do no harm, as the program ends here.
    if (!ok) {
      std::fprintf(stderr, "fenk-testsite: bad option %s %s\n", argv[i - 1], argv[i]);
      Usage(stderr);
      return 2;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  // Must come before the server is made: threads started later inherit this mask. In a thread that
  // did not block them, these signals would take their default action and end the process instead
  // of waiting for sigwait below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Shared because the request handler keeps its own reference, while main goes on using the site
  // to list its albums and to grow one.
  auto site = std::make_shared<fenk::test::AlbumSite>(options);
  const fenk::test::SiteCollections collections = fenk::test::AddCollectionPages(*site);
  fenk::test::TestHttpServer::Options serverOptions;
  serverOptions.port = static_cast<uint16_t>(port);
  serverOptions.threads = static_cast<size_t>(threads);
  fenk::test::TestHttpServer server(serverOptions);
  // Today's face answers for its own hosts and albums, the old one for everything else.
  auto today = std::make_shared<fenk::test::AlbumSiteToday>(3, 4, wallAfter);
  server.SetLatency(std::chrono::milliseconds(options.latencyMs));
  // Status 404 from today's face means "not mine" and is never sent on: the old site then gives
  // the answer, which may be a 404 of its own.
  server.HandlePrefix("*", "/", [site, today](const fenk::test::SeenRequest& request) {
    fenk::test::Reply reply = today->Answer(request);
    return reply.status != 404 ? reply : fenk::test::AlbumSiteReply(*site, request);
  });
  if (!cookiesFile.empty()) {
    std::FILE* file = std::fopen(cookiesFile.c_str(), "w");
    // A file that cannot be written ends the program with status 1, apart from the 2 of a bad
    // command line.
    if (file == nullptr) {
      std::fprintf(stderr, "fenk-testsite: cannot write %s\n", cookiesFile.c_str());
      return 1;
    }
    std::fputs(fenk::test::AlbumSiteToday::CookiesFileText().c_str(), file);
    std::fclose(file);
  }
  // Kilobits to bytes a second: 8000 becomes 1000000. The cast comes first so that the product is
  // worked out in 64 bits; in an int it would overflow from 2147484 kilobits on.
  server.SetBandwidth(static_cast<uint64_t>(kilobits) * 1000 / 8);
  if (!photoList.empty()) {
    std::FILE* list = std::fopen(photoList.c_str(), "w");
    if (list == nullptr) {
      std::fprintf(stderr, "fenk-testsite: cannot write %s\n", photoList.c_str());
      return 1;
    }
    // The addresses are grouped by page and written out flat, in page order. The file is written
    // once, so photos added later by SIGUSR2 are not in it.
    for (const auto& page : site->AlbumOfKind(1).photoAddresses) {
      for (const std::string& address : page) {
        std::fprintf(list, "%s\n", address.c_str());
      }
    }
    std::fclose(list);
  }

  std::printf("fenk-testsite listening on %s\n", server.ProxyText().c_str());
  std::printf("Set Fenk's proxy to 127.0.0.1 port %u, then paste an album address:\n",
              server.Port());
  for (const fenk::test::SiteAlbum& album : site->Albums()) {
    // Adds up the size of each photo the album serves, so the listing shows how much a full
    // download fetches. The division by 1024 rounds down.
    size_t bytes = 0;
    for (const auto& page : album.photoAddresses) {
      for (const std::string& address : page) {
        bytes += site->PhotoBytes(address).size();
      }
    }
    std::printf("  %-8s %3zu photos %2zu pages %7zu KB  %s  %s\n", kKindNames[album.kind],
                album.PhotoCount(), album.pageAddresses.size(), bytes / 1024,
                album.Address().c_str(), album.title ? album.title->c_str() : "(no title)");
  }
  std::printf("Pages that lead to albums:\n");
  // Each row prints one line. The rows hold references, so `collections` has to outlive the table.
  const struct {
    const fenk::test::SiteCollection& collection;
    const char* what;
  } shownCollections[] = {{collections.memberAlbums, "a member's album list, two pages"},
                          {collections.memberHome, "the member's home"},
                          {collections.smallSite, "a small site"},
                          {collections.event, "an event"},
                          {collections.online, "an online activity"}};
  for (const auto& shown : shownCollections) {
    std::printf("  %2zu albums  %s  (%s)\n", shown.collection.albums.size(),
                shown.collection.address.c_str(), shown.what);
  }
  // The copy into a std::string gives printf a terminated text, and the temporary lives until the
  // call is over.
  std::printf("  %2d albums  %s  (today's, wants the cookies file)\n", 2,
              std::string(fenk::test::AlbumSiteToday::kMemberAlbums).c_str());
  std::printf("Today's form (photos on the image hosts; --raw wants the cookies file):\n");
  const struct {
    const fenk::test::TodaysAlbum& album;
    const char* what;
  } todays[] = {{today->PublicAlbum(), "public"},
                {today->PrivateAlbum(), "private: wants the cookies file"},
                {today->WalledAlbum(), "security check after some pages"}};
  for (const auto& shown : todays) {
    std::printf("  %-8s %3zu photos %2zu pages  %s  %s (%s)\n", "today",
                shown.album.photoNames.size(), shown.album.pageAddresses.size(),
                shown.album.Address().c_str(), shown.album.title.c_str(), shown.what);
  }
  // When stdout is a pipe or a file it is buffered, and main now blocks in sigwait. Without the
  // flush a script waiting for the address would not see it.
  std::fflush(stdout);

  // The main thread does nothing more but take signals, one a round. sigwait needs them blocked,
  // as was done above.
  for (;;) {
    int signal = 0;
    sigwait(&signals, &signal);
    if (signal == SIGUSR2) {
      const std::string album = site->AlbumOfKind(1).Address();
      // The count printed is that of the addresses Grow returns, not the number asked for. Each
      // further SIGUSR2 adds another batch.
      const size_t added = site->Grow(album, grow).size();
      std::printf("fenk-testsite: %zu photos added to %s\n", added, album.c_str());
      std::fflush(stdout);
      continue;
    }
    // Only SIGINT and SIGTERM are left here. Returning from main, rather than calling exit, runs
    // the destructors of the server and the sites.
    if (signal != SIGUSR1) {
      return 0;
    }
    today->LiftWall();
    std::printf("fenk-testsite: the security check is lifted\n");
    std::fflush(stdout);
  }
}
