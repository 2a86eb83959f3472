// The download controller's books on its downloads: which finish report ends which download.
#include "engine/DownloadRun.h"

#include <gtest/gtest.h>

#include "engine/Notifications.h"

namespace fenk {
namespace {

constexpr uint32_t kAlbum25 = 25;                       // an album's end
constexpr uint32_t kStop25 = FINISH_FLAG_STOPPED | 25;  // the stop that follows it
// No photo count is left in this word, only the two flags.
constexpr uint32_t kStopEmpty = FINISH_FLAG_STOPPED | FINISH_FLAG_EMPTY;

TEST(DownloadRunTest, AnAlbumEndsThenItsStopReportsAndBothAreActedOn) {
  CDownloadRun run;
  EXPECT_FALSE(run.RefusesStart(false));
  run.Begin();
  EXPECT_TRUE(run.RefusesStart(true));
  EXPECT_TRUE(run.RefusesStart(false)) << "a stop asked for: the album still ends";
  EXPECT_EQ(run.Finish(kAlbum25), kAlbum25);
  EXPECT_TRUE(run.AlbumEnded());
  EXPECT_TRUE(run.TakeStop(true));
  EXPECT_FALSE(run.TakeStop(true)) << "one stopping thread per download";
  // Once the album has ended and its stop is taken, a new start is accepted even though that stop
  // has not reported yet.
  EXPECT_FALSE(run.RefusesStart(false));
  EXPECT_EQ(run.Finish(kStop25), kStop25);
  EXPECT_FALSE(run.IsOpen());
  EXPECT_FALSE(run.TakeStop(false));
}

TEST(DownloadRunTest, TheStopReportOfADownloadThatIsOverIsLeftOut) {
  CDownloadRun run;
  run.Begin();
  EXPECT_EQ(run.Finish(kAlbum25), kAlbum25);
  EXPECT_TRUE(run.TakeStop(true));
  run.Begin();  // accepted while the first stop has yet to report
  EXPECT_TRUE(run.TakeStop(true)) << "the new download may be stopped in its turn";
  // This report is owed to the first download, whose stop was taken before the second Begin, so it
  // yields nullopt and leaves the new run open.
  EXPECT_EQ(run.Finish(kStop25), std::nullopt);
  EXPECT_TRUE(run.IsOpen());
  EXPECT_FALSE(run.AlbumEnded());
  EXPECT_EQ(run.Finish(6), 6u);
  // The one late report is used up by now, so this stop counts as the current download's own and
  // closes it.
  EXPECT_EQ(run.Finish(FINISH_FLAG_STOPPED | 6), FINISH_FLAG_STOPPED | 6);
  EXPECT_FALSE(run.IsOpen());
}

TEST(DownloadRunTest, AStopBeforeTheWalkReportsNoPhotosWhateverTheWordHolds) {
  CDownloadRun run;
  run.Begin();
  EXPECT_TRUE(run.TakeStop(true));
  // No album end came before this stop, so the 25 is dropped and the empty flag takes its place.
  EXPECT_EQ(run.Finish(kStop25), kStopEmpty);
  EXPECT_FALSE(run.IsOpen());
}

TEST(DownloadRunTest, ReportsOutsideAnyDownloadPassUnchanged) {
  CDownloadRun run;
  // Without a Begin the same word keeps its 25.
  EXPECT_EQ(run.Finish(kStop25), kStop25);
  EXPECT_EQ(run.Finish(FINISH_FLAG_EMPTY), FINISH_FLAG_EMPTY);
}

}  // namespace
}  // namespace fenk
