// Finding the photos of one album page of many entries, in the shapes a page can take: today's
// entries (each with its image), old-form entries (the image address after "<img src="),
// entries whose images all come after the last entry, entries with no image at all, entries
// whose image tags never close, and old-form entries with no address anywhere after them (each
// looks for a scheme that never comes). The time must grow with the page, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/DoubanParser.h"
#include "engine/PageParser.h"

namespace {

enum Shape { kToday, kOldForm, kImagesAtTheEnd, kNoImages, kUnclosedTags, kOldFormNoAddress };

std::string Page(Shape shape, int entries) {
  std::string page = "<html><head><title>album</title></head><body><h1>album</h1>\n";
  const std::string image = "https://img1.doubanio.com/view/photo/thumb/public/p";
  for (int i = 0; i < entries; ++i) {
    const bool noAddress = shape == kOldFormNoAddress;
    page += "<div class=\"photo_wrap\">\n<a href=\"";
    page += noAddress ? "/photos/photo/" : "http://www.douban.com/photos/photo/";
    page += std::to_string(i) + "/\" class=\"photolst_photo\">\n";
    switch (shape) {
      case kToday:
        page += "<img width=\"100\" src=\"" + image + std::to_string(i) + ".jpg\" />";
        break;
      case kOldForm:
        page += "<img src=\"http://old.example.com/thumb/p" + std::to_string(i) + ".jpg\" />";
        break;
      case kOldFormNoAddress:
        page += "<img src=\"p" + std::to_string(i) + ".jpg\" />";
        break;
      case kUnclosedTags:
        page += "<img src=\"" + image + std::to_string(i) + ".jpg\" ";
        break;
      default:
        break;
    }
    page += "\n</a>\n</div>\n";
  }
  if (shape == kImagesAtTheEnd) {
    page += "<img src=\"" + image + "last.jpg\" />";
  }
  page += "</body></html>";
  return page;
}

void BM_CollectPhotos(benchmark::State& state) {
  const std::string page = Page(static_cast<Shape>(state.range(0)), state.range(1));
  int found = 0;
  for (auto _ : state) {
    std::string text = page;
    found = fenk::CollectPhotos(text, fenk::kPhotoWrapMarker, {}, [](const std::string&) {});
    benchmark::DoNotOptimize(found);
  }
  state.counters["photos"] = found;
  state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

}  // namespace

BENCHMARK(BM_CollectPhotos)
    ->ArgNames({"shape", "entries"})
    ->ArgsProduct({{kToday, kOldForm, kImagesAtTheEnd, kNoImages, kUnclosedTags, kOldFormNoAddress},
                   {40000, 200000}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
