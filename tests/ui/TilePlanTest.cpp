#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ui/TilePlan.h"

namespace fenk {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Four columns of 100 x 100 cells, three lines in view.
TileGrid Grid(int rows, int scrollY) { return {rows, QSize(100, 100), QSize(400, 300), scrollY}; }

TEST(TilePlanTest, RowsInViewComeFirstThenOutwardUpToAScreenBeyond) {
  const TileGrid grid = Grid(1000, 1000);  // lines 10 to 12 in view: rows 40 to 51
  const TilePlan plan = PlanTiles(grid, [](int) { return false; }, {});
  ASSERT_GE(plan.make.size(), 12u);
  const std::set<int> firstTwelve(plan.make.begin(), plan.make.begin() + 12);
  std::set<int> inView;
  for (int row = 40; row <= 51; ++row) {
    inView.insert(row);
  }
  EXPECT_EQ(firstTwelve, inView);
  // The two cells nearest the centre (line 11, the middle columns) lead.
  EXPECT_THAT(std::vector<int>(plan.make.begin(), plan.make.begin() + 2), ElementsAre(45, 46));
  // A screen above and below, no further: lines 7 to 15.
  EXPECT_EQ(*std::min_element(plan.make.begin(), plan.make.end()), 28);
  EXPECT_EQ(*std::max_element(plan.make.begin(), plan.make.end()), 63);
  EXPECT_EQ(plan.make.size(), 36u);
  EXPECT_EQ(VisibleRows(grid), std::make_pair(40, 51));
}

TEST(TilePlanTest, ACornerInViewComesBeforeTheMiddleOfTheLineBelow) {
  // Eight columns, scrolled half a line: lines 0 to 3 meet the view, rows 0 to 31. The corner
  // of line 3 lies further from the centre than the middle of line 4, which is out of view.
  const TileGrid grid{200, QSize(100, 100), QSize(800, 300), 50};
  const TilePlan plan = PlanTiles(grid, [](int) { return false; }, {});
  ASSERT_GE(plan.make.size(), 32u);
  const std::set<int> first(plan.make.begin(), plan.make.begin() + 32);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(*first.begin(), 0);
  EXPECT_EQ(*first.rbegin(), 31);
}

TEST(TilePlanTest, MadeRowsAreSkippedAndFarOnesDropped) {
  const TileGrid grid = Grid(100, 1000);
  auto made = [](int row) { return row % 2 == 0; };
  const TilePlan plan = PlanTiles(grid, made, {0, 15, 16, 40, 75, 76, 99});
  EXPECT_TRUE(std::none_of(plan.make.begin(), plan.make.end(), made));
  // Two screens either way are kept: lines 4 to 18, rows 16 to 75.
  EXPECT_THAT(plan.drop, ElementsAre(0, 15, 76, 99));
}

TEST(TilePlanTest, EdgesOfTheListAndOddSizesPlanOnlyRowsThatExist) {
  struct Case {
    TileGrid grid;
    std::vector<int> make;
  };
  const Case cases[] = {
      {Grid(0, 0), {}},
      {Grid(3, 0), {1, 2, 0}},  // centre at x 200: the second and third cells are nearest
      {{5, QSize(100, 100), QSize(50, 100), 0}, {0, 1}},  // narrower than a cell: one column
      {{5, QSize(100, 100), QSize(0, 0), 0}, {0}},        // no size yet: the first row only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanTiles(c.grid, [](int) { return false; }, {}).make, c.make) << c.grid.rows;
  }
}

}  // namespace
}  // namespace fenk
