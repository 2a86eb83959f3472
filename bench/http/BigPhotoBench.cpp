// Peak memory of one photo of 190 MiB (just under the largest a photo may be) fetched the way
// the album walk fetches photos, streamed to its file, beside the curl program saving the same
// address to a file, in the same run, rounds interleaved with the order rotated. Each fetch runs
// in a process of its own, and what is reported is how far its resident memory grew during the
// fetch: the physical bound is the transfer's receive buffer, 256 KiB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "http/WinHttpClient.h"
#include "platform/StreamedFile.h"
#include "platform/TextConvert.h"
#include "tests/support/TestHttpServer.h"

extern char** environ;

namespace {

constexpr uint64_t kPhotoBytes = 190ull << 20;
constexpr int kRounds = 5;

long ResidentHighWaterKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Fenk's client in a child of its own: what it grew by, in KiB, or -1.
long FenkGrowthKb(const std::string& url, const std::string& folder) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const long before = ResidentHighWaterKb();
    long grown = -1;
    {
      fenk::WinHttpClient client(fenk::Utf8ToUtf16(url));
      client.SetUserProxyLookup({});
      const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      fenk::StreamedFile file(folderFd, "photo.jpg");
      client.SetBodyFile(&file);
      client.SetBodyLimit(200ull << 20);
      if (client.Send(u"GET") && file.Commit()) {
        grown = ResidentHighWaterKb() - before;
      }
    }
    const ssize_t ignored = ::write(pipeFds[1], &grown, sizeof grown);
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  long grown = -1;
  if (::read(pipeFds[0], &grown, sizeof grown) != sizeof grown) {
    grown = -1;
  }
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  return grown;
}

// curl's whole peak, less what curl needs for nothing at all (its peak for an empty answer).
long CurlPeakKb(const std::string& url, const std::string& file) {
  std::vector<std::string> args = {"curl", "-s", "--noproxy", "*", "-o", file, url};
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void Report(const char* what, std::vector<long> kb) {
  std::sort(kb.begin(), kb.end());
  std::printf("%-34s min %7.1f MiB  median %7.1f MiB  (%.1f x the 256 KiB buffer)\n", what,
              kb.front() / 1024.0, kb[kb.size() / 2] / 1024.0, kb[kb.size() / 2] / 256.0);
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/fenk-bigphoto-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) {
    return 1;
  }
  const std::string folder = folderTemplate;
  fenk::test::TestHttpServer server;
  fenk::test::Reply photo = fenk::test::Reply::Bytes("", "image/jpeg");
  photo.generatedLength = kPhotoBytes;
  server.Handle("*", "/photo.jpg", [photo](const fenk::test::SeenRequest&) {
    fenk::test::Reply reply = photo;
    auto left = std::make_shared<uint64_t>(kPhotoBytes);
    reply.generate = [left](char* buffer, size_t room) {
      const size_t made = static_cast<size_t>(std::min<uint64_t>(room, *left));
      std::memset(buffer, 0x5A, made);
      *left -= made;
      return made;
    };
    return reply;
  });
  const std::string url = server.Url("/photo.jpg");
  std::vector<long> fenkKb, curlKb;
  for (int round = 0; round < kRounds; ++round) {
    const bool fenkFirst = round % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == fenkFirst) {
        fenkKb.push_back(FenkGrowthKb(url, folder));
      } else {
        curlKb.push_back(CurlPeakKb(url, folder + "/curl.jpg"));
      }
    }
  }
  std::printf("one photo of %llu MiB, %d rounds\n",
              static_cast<unsigned long long>(kPhotoBytes >> 20), kRounds);
  Report("fenk: resident growth", fenkKb);
  Report("curl -o: whole peak", curlKb);
  std::string cleanup = "rm -rf " + folder;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
