// Load, Save and FindByAddress over catalogues of 1,000 and 10,000 albums with 3 addresses
// each; the times must grow linearly with the number of albums.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "catalogue/AlbumManager.h"
#include "platform/TextConvert.h"

namespace {

namespace fs = std::filesystem;

// Set once by main before the benchmarks run. The program folders of both sizes are made under it,
// so main can remove everything in one step.
std::string g_root;

std::u16string Wide(const std::string& text) { return fenk::Utf8ToUtf16(text); }

// The start value is the page times 18: album 5, page 2 gives album number 1000005 and start=36.
// No two pairs of album and page share an address.
std::u16string Address(int album, int page) {
  return Wide("https://www.douban.com/photos/album/" + std::to_string(1000000 + album) +
              "/?start=" + std::to_string(page * 18));
}

// One program folder per size, with its album folders and a saved catalogue.
const std::string& ProgramFolderWith(int albums) {
  // The catalogue is built on the first call for a size and reused by later benchmarks. FENK_HOME
  // is set again on every call, because a call for the other size may have changed it. Later
  // insertions into a std::map leave the returned reference valid.
  static std::map<int, std::string> folders;
  auto [found, added] = folders.try_emplace(albums);
  if (added) {
    found->second = g_root + "/program-" + std::to_string(albums);
    fs::create_directories(found->second);
    ::setenv("FENK_HOME", found->second.c_str(), 1);
    fenk::ProgramSettings settings;
    fenk::CAlbumManager manager(settings);
    manager.Load();
    for (int i = 0; i < albums; ++i) {
      const std::string folder = found->second + "/albums/相册 " + std::to_string(i);
      fs::create_directories(folder);
      auto album = std::make_unique<fenk::AlbumInfo>();
      album->Name = Wide("旅行的相册 Album " + std::to_string(i));
      album->Folder = Wide(folder);
      album->RefURLs = {Address(i, 0), Address(i, 1), Address(i, 2)};
      manager.Add(std::move(album));
    }
    manager.Save();
  }
  ::setenv("FENK_HOME", found->second.c_str(), 1);
  return found->second;
}

void BM_Load(benchmark::State& state) {
  const int albums = static_cast<int>(state.range(0));
  ProgramFolderWith(albums);
  // Settings and manager are made anew in each pass, so each load starts from an empty manager;
  // making and destroying them is part of the measured time.
  for (auto _ : state) {
    fenk::ProgramSettings settings;
    fenk::CAlbumManager manager(settings);
    manager.Load();
    if (manager.Albums().size() != static_cast<size_t>(albums)) {
      state.SkipWithError("the catalogue did not load whole");
    }
  }
  state.SetComplexityN(albums);
}

void BM_Save(benchmark::State& state) {
  const int albums = static_cast<int>(state.range(0));
  ProgramFolderWith(albums);
  fenk::ProgramSettings settings;
  fenk::CAlbumManager manager(settings);
  // Loaded once before the loop, so only Save is timed.
  manager.Load();
  for (auto _ : state) {
    if (!manager.Save()) {
      state.SkipWithError("save failed");
    }
  }
  state.SetComplexityN(albums);
}

// The address is not there: every address of every album is compared.
void BM_FindByAddressMissing(benchmark::State& state) {
  const int albums = static_cast<int>(state.range(0));
  ProgramFolderWith(albums);
  fenk::ProgramSettings settings;
  fenk::CAlbumManager manager(settings);
  manager.Load();
  // Stored albums run from 0 to albums - 1. With 1,000 albums the last number is 1000999 and this
  // one is 1001001, so no entry can match.
  const std::u16string absent = Address(albums + 1, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.FindByAddress(absent.c_str()));
  }
  state.SetComplexityN(albums);
}

// The last album's last address, in other letter case.
void BM_FindByAddressLast(benchmark::State& state) {
  const int albums = static_cast<int>(state.range(0));
  ProgramFolderWith(albums);
  fenk::ProgramSettings settings;
  fenk::CAlbumManager manager(settings);
  manager.Load();
  std::u16string last = Address(albums - 1, 2);
  // Only a to z change, by the ASCII distance of 32 ('d' 100 becomes 'D' 68); a match therefore
  // needs a comparison that ignores case.
  for (char16_t& c : last) {
    c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  }
  for (auto _ : state) {
    // Comparing with the last album's pointer also catches a match on a wrong album, not just a
    // missing one.
    if (manager.FindByAddress(last.c_str()) != manager.Albums().back().get()) {
      state.SkipWithError("not found");
    }
  }
  state.SetComplexityN(albums);
}

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FindByAddressMissing)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FindByAddressLast)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp replaces the X's in place, so the string holds the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "fenk-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return 1;
  }
  g_root = pattern;
  ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_root);
  return 0;
}
