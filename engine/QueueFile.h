// The window's download queue as it is kept between two runs: the albums still to download, in
// order, and the collection addresses not yet listed. It lives beside the catalogue, is replaced
// whole at every write, and is read so that a damaged file costs the queue, never the program.
#pragma once

#include <string>
#include <vector>

namespace fenk {

// The file's name in the catalogue's folder.
inline constexpr char kQueueFileName[] = "Fenk.queue";

// One album waiting its turn.
struct QueuedAlbum {
  std::u16string address;
  std::u16string name;  // the album's title once known; empty before
  bool update = false;  // a catalogue album checked for new photos

  friend bool operator==(const QueuedAlbum&, const QueuedAlbum&) = default;
};

struct StoredQueue {
  std::vector<QueuedAlbum> albums;
  // Addresses that were waiting for a collection to be listed (the collection first).
  std::vector<std::u16string> unlisted;
  bool paused = false;  // the user stopped the queue

  bool Empty() const { return albums.empty() && unlisted.empty(); }
  friend bool operator==(const StoredQueue&, const StoredQueue&) = default;
};

struct QueueFileRead {
  StoredQueue queue;
  // The file was there but could not be read as a queue (or only in part).
  bool damaged = false;
};

// The queue file of the catalogue's folder; empty when there is no such folder.
std::string QueueFilePath();

// Written atomically; an empty queue removes the file. False (errno set) when it failed.
bool SaveQueueFile(const std::string& path, const StoredQueue& queue);
// A missing file is an empty queue and no damage. Entries that cannot be read are left out.
QueueFileRead LoadQueueFile(const std::string& path);

// A damaged file is kept for the user as "<path>.damaged" rather than written over; gives the
// name it now has (`path` when it could not be renamed).
std::string SetAsideDamagedQueueFile(const std::string& path);
// Said when the queue file could not be read (or only in part); `path` names what is left of it.
std::u16string QueueFileDamagedLine(const std::string& path);

}  // namespace fenk
