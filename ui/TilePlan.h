// Which tiles the thumbnail view wants made, and in what order, for where the list is scrolled:
// the rows in view first, then outward by distance from the viewport's centre, up to a screen
// beyond either edge; and which made tiles lie so far away (more than two screens) that they are
// dropped. Pure arithmetic on the list's fixed grid, so it is the same for 20 rows or 100,000.
#pragma once

#include <QSize>
#include <functional>
#include <vector>

namespace fenk {

struct TileGrid {
  int rows = 0;     // items in the list
  QSize cell;       // the grid's cell: every item takes one
  QSize viewport;   // what is in view
  int scrollY = 0;  // pixels scrolled down
};

struct TilePlan {
  std::vector<int> make;  // rows without a tile, nearest first
  std::vector<int> drop;  // rows holding a tile that is too far away
};

// Rows wanted but not yet made are found with `hasTile`; `tiled` lists the rows holding a tile.
TilePlan PlanTiles(const TileGrid& grid, const std::function<bool(int)>& hasTile,
                   const std::vector<int>& tiled);

// The rows whose cells meet the viewport, as [first, last]; first > last when none do.
std::pair<int, int> VisibleRows(const TileGrid& grid);

}  // namespace fenk
