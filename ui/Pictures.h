// The program's own pictures, compiled in from res/fenk.qrc.
#pragma once

#include <QImage>

namespace fenk {

// 160 x 140: "Error" in coloured letters on white, the tile of a photo that does not decode.
// Safe from any thread.
QImage ErrorPicture();

// 22 x 22 with transparency: the album tree's root (a folder with a star) and an album (a book
// with a ribbon).
QImage FolderStarPicture();
QImage BookRibbonPicture();

}  // namespace fenk
