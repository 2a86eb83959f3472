#include "ui/TilePlan.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace fenk {
namespace {

int Columns(const TileGrid& grid) {
  return std::max(1, grid.viewport.width() / std::max(1, grid.cell.width()));
}

// The rows whose cells meet the band from `top` to `bottom` (content pixels, bottom exclusive).
std::pair<int, int> RowsIn(const TileGrid& grid, int top, int bottom) {
  const int columns = Columns(grid);
  const int cellHeight = std::max(1, grid.cell.height());
  const int firstLine = std::max(0, top / cellHeight);
  const int lastLine = bottom <= 0 ? -1 : (bottom - 1) / cellHeight;
  const int first = firstLine * columns;
  const int last = std::min(grid.rows - 1, lastLine * columns + columns - 1);
  return {first, last};
}

}  // namespace

std::pair<int, int> VisibleRows(const TileGrid& grid) {
  return RowsIn(grid, grid.scrollY, grid.scrollY + std::max(1, grid.viewport.height()));
}

TilePlan PlanTiles(const TileGrid& grid, const std::function<bool(int)>& hasTile,
                   const std::vector<int>& tiled) {
  TilePlan plan;
  if (grid.rows <= 0) {
    return plan;
  }
  const int screen = std::max(1, grid.viewport.height());
  const int columns = Columns(grid);
  const int cellHeight = std::max(1, grid.cell.height());
  const int cellWidth = std::max(1, grid.cell.width());
  const auto [first, last] = RowsIn(grid, grid.scrollY - screen, grid.scrollY + 2 * screen);
  // Distances from the viewport's centre, in content pixels, squared.
  const int64_t centreX = grid.viewport.width() / 2;
  const int64_t centreY = grid.scrollY + screen / 2;
  // Every row in view comes before any row out of it: in a wide window the corner of the last
  // line in view lies further from the centre than the middle of the first line below it.
  const auto [firstInView, lastInView] = VisibleRows(grid);
  std::vector<std::tuple<bool, int64_t, int>> wanted;
  for (int row = first; row <= last; ++row) {
    if (hasTile(row)) {
      continue;
    }
    const int64_t dx = int64_t(row % columns) * cellWidth + cellWidth / 2 - centreX;
    const int64_t dy = int64_t(row / columns) * cellHeight + cellHeight / 2 - centreY;
    const bool outOfView = row < firstInView || row > lastInView;
    wanted.emplace_back(outOfView, dx * dx + dy * dy, row);
  }
  std::sort(wanted.begin(), wanted.end());
  plan.make.reserve(wanted.size());
  for (const auto& [outOfView, distance, row] : wanted) {
    plan.make.push_back(row);
  }
  const auto [keepFirst, keepLast] =
      RowsIn(grid, grid.scrollY - 2 * screen, grid.scrollY + 3 * screen);
  for (int row : tiled) {
    if (row < keepFirst || row > keepLast) {
      plan.drop.push_back(row);
    }
  }
  return plan;
}

}  // namespace fenk
