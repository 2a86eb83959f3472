// Identifiers and captions of the window's panes. A dock pane's object name is made from its id,
// so the main window can save and restore the layout by it.
#pragma once

#include <QString>

namespace fenk {

inline constexpr int kAlbumListPaneId = 51000;
inline constexpr int kAlbumTreeId = 51002;
inline constexpr int kOutputPaneId = 51100;
inline constexpr int kOutputListId = 51101;

// Commands of the album list's context menu.
inline constexpr int ID_ALBUM_INFO = 135;
inline constexpr int ID_OPEN_ALBUM_FOLDER = 136;
inline constexpr int ID_ALBUM_RESUME = 137;
inline constexpr int ID_ALBUM_COPY_PATH = 138;
inline constexpr int ID_ALBUM_REMOVE = 139;
inline constexpr int ID_ALBUM_CHECK_UPDATE = 140;

inline const char16_t kAlbumListCaption[] = u"Album List";
inline const char16_t kOutputCaption[] = u"DownLoad Information";

// "pane-51000", "control-51002": stable object names for layout saving and for tests.
inline QString PaneObjectName(int id) { return QStringLiteral("pane-%1").arg(id); }
inline QString ControlObjectName(int id) { return QStringLiteral("control-%1").arg(id); }

}  // namespace fenk
