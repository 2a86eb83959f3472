#include <gtest/gtest.h>

#include <QPixmap>
#include <QPixmapCache>

#include "ui/ThumbModel.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

QImage Tile(QColor colour) {
  QImage tile(kTileWidth, kTileHeight, QImage::Format_RGB888);
  tile.fill(colour);
  return tile;
}

QPixmap Painted(const CThumbModel& model, int row) {
  return model.data(model.index(row), Qt::DecorationRole).value<QPixmap>();
}

TEST(ThumbModelTest, APixmapIsMadeOnceAndMadeAgainOnlyForANewTile) {
  QPixmapCache::clear();
  CThumbModel model;
  model.Append({{"a.jpg", QImage(), false, QString()}, {"b.jpg", QImage(), false, QString()}});
  // Not made yet: a white tile of the full size, so the grid does not move when it comes.
  const QPixmap blank = Painted(model, 0);
  EXPECT_EQ(blank.size(), QSize(kTileWidth, kTileHeight));
  EXPECT_EQ(blank.toImage().pixel(80, 70), QColor(Qt::white).rgb());

  model.SetTile(0, Tile(Qt::red), false, "key-a");
  const QPixmap first = Painted(model, 0);
  EXPECT_EQ(first.toImage().pixel(80, 70), QColor(Qt::red).rgb());
  EXPECT_EQ(Painted(model, 0).cacheKey(), first.cacheKey());  // the same pixmap, not a new one

  // The same file changed: the old pixmap is not shown again.
  model.SetTile(0, Tile(Qt::blue), false, "key-a");
  EXPECT_EQ(Painted(model, 0).toImage().pixel(80, 70), QColor(Qt::blue).rgb());

  // A dropped tile still paints from the cache while the cache keeps it.
  model.DropTile(0);
  EXPECT_FALSE(model.HasTile(0));
  EXPECT_TRUE(model.TiledRows().empty());
  EXPECT_EQ(Painted(model, 0).toImage().pixel(80, 70), QColor(Qt::blue).rgb());
}

TEST(ThumbModelTest, TheRowsHoldingTilesAreTracked) {
  CThumbModel model;
  model.Append(
      {{"a", QImage(), false, {}}, {"b", Tile(Qt::red), false, "b"}, {"c", {}, false, {}}});
  EXPECT_EQ(model.TiledRows(), std::set<int>({1}));
  model.SetTile(2, Tile(Qt::green), true, "c");
  EXPECT_TRUE(model.data(model.index(2), CThumbModel::FailedRole).toBool());
  model.SetTile(7, Tile(Qt::green), false, "out of range");  // ignored
  EXPECT_EQ(model.TiledRows(), std::set<int>({1, 2}));
  model.Clear();
  EXPECT_TRUE(model.TiledRows().empty());
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace fenk
