// The thumbnail cache the desktop's file managers share: $XDG_CACHE_HOME/thumbnails/large/, one
// PNG of at most 256 x 256 per photo, named by the MD5 of the photo's file URI, carrying that URI
// and the photo's modification time (whole seconds) as text keys. A thumbnail whose keys do not
// match the photo as it is now is not used. Safe off the window thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace fenk {

inline constexpr int kSharedThumbSize = 256;

struct SharedThumb {
  QImage image;    // at most 256 x 256
  QSize original;  // the photo's own size, from the thumbnail's keys or else its own size
};

// The "file:///..." URI of `path` (made absolute), percent-encoded as GLib does it.
QByteArray ThumbUri(const QString& path);
// Where the thumbnail of `path` is kept in the folder of one size ("large", "normal", "x-large").
QString SharedThumbPath(const QString& path, const char* size = "large");

// The thumbnail of the photo at `path`, last modified at `mtime` (seconds since the epoch), when
// the cache holds one made from that very file: the large one, or when there is none, one that
// another program left under x-large/ (brought down to 256) or normal/.
std::optional<SharedThumb> ReadSharedThumb(const QString& path, qint64 mtime);

// Stores `thumb` for the photo at `path`: written to a temporary file and renamed over the old
// one, so a reader never sees half a thumbnail. False when it could not be written; nothing
// depends on it.
bool WriteSharedThumb(const QString& path, qint64 mtime, const SharedThumb& thumb);

}  // namespace fenk
