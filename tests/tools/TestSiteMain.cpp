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
#include "tests/support/TestHttpServer.h"

namespace {

const char* const kKindNames[] = {"", "personal", "site", "event", "online"};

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
      "  --threads N       connections served at once (default 32); a kept connection\n"
      "                    holds one until it has been idle for 5 seconds\n",
      out);
}

bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  fenk::test::AlbumSiteOptions options;
  int port = 0;
  int kilobits = 0;
  int threads = 32;
  std::string photoList;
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
    const std::string_view value = argv[++i];
    bool ok = true;
    if (option == "--port") {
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
    } else if (option == "--gzip") {
      ok = value == "on" || value == "off";
      options.gzip = value == "on";
    } else {
      ok = false;
    }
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
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto site = std::make_shared<fenk::test::AlbumSite>(options);
  fenk::test::TestHttpServer::Options serverOptions;
  serverOptions.port = static_cast<uint16_t>(port);
  serverOptions.threads = static_cast<size_t>(threads);
  fenk::test::TestHttpServer server(serverOptions);
  fenk::test::ServeAlbumSite(server, site);
  server.SetBandwidth(static_cast<uint64_t>(kilobits) * 1000 / 8);
  if (!photoList.empty()) {
    std::FILE* list = std::fopen(photoList.c_str(), "w");
    if (list == nullptr) {
      std::fprintf(stderr, "fenk-testsite: cannot write %s\n", photoList.c_str());
      return 1;
    }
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
  std::fflush(stdout);

  int signal = 0;
  sigwait(&signals, &signal);
  return 0;
}
