// Reading an album's record: the time and the memory it costs, for records as the walk writes
// them and for a file made to cost as much as it can (10 MB of "["). Each read runs in a child
// process of its own, so its peak memory is its own: the figure is the child's peak resident
// size less that of a child that reads nothing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/AlbumRecord.h"
#include "engine/AlbumRecordReader.h"

namespace {

namespace fs = std::filesystem;

struct Cost {
  long peakKb = 0;
  double seconds = 0;
  int result = -1;
};

// Runs `read` in a child; its peak resident size, the time it took and its result.
Cost InChild(const std::function<int()>& read) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const auto start = std::chrono::steady_clock::now();
    const int result = read();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string line = std::to_string(result) + " " + std::to_string(seconds);
    (void)!::write(pipeFds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char buffer[64] = {};
  (void)!::read(pipeFds[0], buffer, sizeof buffer - 1);
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Cost cost;
  cost.peakKb = usage.ru_maxrss;
  std::sscanf(buffer, "%d %lf", &cost.result, &cost.seconds);
  return cost;
}

fenk::AlbumRecord RealRecord(int photos) {
  fenk::AlbumRecord record;
  record.address = "https://www.douban.com/photos/album/1900000001/";
  record.kind = "personal";
  record.title = "A large album";
  for (int i = 0; i < photos; ++i) {
    if (i % 18 == 0) {
      record.pages.push_back(record.address + "?m_start=" + std::to_string(i));
    }
    fenk::PhotoRecord photo;
    const std::string name = "p" + std::to_string(2600000000LL + i) + ".jpg";
    photo.address =
        "https://img" + std::to_string(1 + i % 9) + ".doubanio.com/view/photo/l/public/" + name;
    photo.file = name;
    photo.state = fenk::PhotoRecord::State::Saved;
    photo.size = 180000 + static_cast<uint64_t>(i);
    record.photos.push_back(std::move(photo));
  }
  record.runs.push_back({"2026-12-18T04:00:00Z", fenk::RunRecord::End::Complete, photos, 0, 0});
  return record;
}

void Measure(const std::string& name, const std::string& folder, long baselineKb) {
  const uintmax_t bytes = fs::file_size(folder + "/" + fenk::kAlbumRecordName);
  const Cost cost =
      InChild([&folder] { return static_cast<int>(fenk::ReadAlbumRecordFile(folder).result); });
  const char* results[] = {"read", "missing", "damaged"};
  std::printf("%-34s %9.1f MB %10.1f MB %9.3f s  %s\n", name.c_str(),
              static_cast<double>(bytes) / 1e6, static_cast<double>(cost.peakKb - baselineKb) / 1e3,
              cost.seconds, cost.result >= 0 && cost.result < 3 ? results[cost.result] : "?");
}

}  // namespace

int main() {
  const fs::path base =
      fs::temp_directory_path() / ("fenk-record-bench-" + std::to_string(::getpid()));
  fs::create_directories(base);
  const long baselineKb = InChild([] { return 0; }).peakKb;
  std::printf("%-34s %12s %13s %11s  %s\n", "record", "file", "peak memory", "time", "result");

  struct Case {
    std::string name;
    std::function<std::string()> text;
  };
  const Case cases[] = {
      {"walk's record, 20,000 photos", [] { return fenk::AlbumRecordJson(RealRecord(20000)); }},
      {"walk's record, 200,000 photos", [] { return fenk::AlbumRecordJson(RealRecord(200000)); }},
      {"10 MB of [", [] { return std::string(10 << 20, '['); }},
      {"10 MB of [ inside \"photos\"", [] { return "{\"photos\": " + std::string(10 << 20, '['); }},
      {"60 MB of blank, then a record",
       [] { return std::string(60 << 20, ' ') + fenk::AlbumRecordJson(RealRecord(10)); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path folder = base / std::to_string(n++);
    fs::create_directories(folder);
    // Made in a child too: the parent stays small, so every reading child starts alike.
    InChild([&c, &folder] {
      std::ofstream out(folder / fenk::kAlbumRecordName, std::ios::binary);
      out << c.text();
      return 0;
    });
    Measure(c.name, folder.string(), baselineKb);
  }
  fs::remove_all(base);
  return 0;
}
