// The main window's own pictures, compiled in from res/app.qrc.
#pragma once

#include <QIcon>
#include <QImage>

namespace fenk {

// The toolbar images: six 22 x 22 images side by side (images 1 and 2 blank, then the download
// arrow, the cross, the gear and the person), in the normal, hot and disabled states.
enum class ToolBarImageState { Normal, Hot, Disabled };
QImage ToolBarStrip(ToolBarImageState state);

// One image of the strips as an icon: normal, active (hot) and disabled pixmaps.
QIcon ToolBarIcon(int image);

QImage ToolBarLogoPicture();  // 87 x 22
QImage AboutBannerPicture();  // 330 x 100
QImage AlbumPanePicture();    // 16 x 16
QImage OutputPanePicture();   // 16 x 16
// The application icon in every size it is drawn in.
QIcon AppIcon();

}  // namespace fenk
