#include "engine/QueueFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "catalogue/AlbumManager.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// Far beyond any queue a user builds (a thousand albums take about 150 KB): a larger file is
// not ours, and is not read into memory.
constexpr std::streamsize kMaxQueueFileBytes = 32 * 1024 * 1024;
constexpr int kQueueFileVersion = 1;

// The text of a JSON string, or nothing when the value is not a string (or not UTF-8).
std::optional<std::u16string> TextOf(const nlohmann::json& value) {
  if (!value.is_string()) {
    return std::nullopt;
  }
  const std::string& bytes = value.get_ref<const std::string&>();
  std::u16string text = Utf8ToUtf16(bytes);
  if (Utf16ToUtf8(text) != bytes) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::string QueueFilePath() {
  const std::optional<std::u16string> folder = CAlbumManager::GetCatalogueFolder();
  if (!folder) {
    return {};
  }
  return Utf16ToUtf8(*folder) + "/" + kQueueFileName;
}

bool SaveQueueFile(const std::string& path, const StoredQueue& queue) {
  if (queue.Empty() && !queue.paused) {
    // Nothing waits: no file, so that a later start has nothing to read.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  nlohmann::json albums = nlohmann::json::array();
  for (const QueuedAlbum& album : queue.albums) {
    nlohmann::json entry{{"address", Utf16ToUtf8(album.address)}};
    if (!album.name.empty()) {
      entry["name"] = Utf16ToUtf8(album.name);
    }
    if (album.update) {
      entry["update"] = true;
    }
    albums.push_back(std::move(entry));
  }
  nlohmann::json unlisted = nlohmann::json::array();
  for (const std::u16string& address : queue.unlisted) {
    unlisted.push_back(Utf16ToUtf8(address));
  }
  const nlohmann::json file{{"version", kQueueFileVersion},
                            {"paused", queue.paused},
                            {"albums", std::move(albums)},
                            {"unlisted", std::move(unlisted)}};
  // Replacement characters for anything that is not UTF-8, rather than an exception.
  return WriteFileAtomically(
      path, file.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

QueueFileRead LoadQueueFile(const std::string& path) {
  QueueFileRead read;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    struct stat info {};
    // Gone is an empty queue; there but unreadable is damage.
    read.damaged = ::stat(path.c_str(), &info) == 0;
    return read;
  }
  // Read in pieces, so that memory follows the file rather than the bound.
  std::string bytes;
  char piece[64 * 1024];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    bytes.append(piece, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(bytes.size()) > kMaxQueueFileBytes) {
      read.damaged = true;
      return read;
    }
  }
  const nlohmann::json file = nlohmann::json::parse(bytes, nullptr, false);
  if (!file.is_object() || !file.contains("albums") || !file["albums"].is_array()) {
    read.damaged = true;
    return read;
  }
  for (const nlohmann::json& entry : file["albums"]) {
    std::optional<std::u16string> address =
        entry.is_object() && entry.contains("address") ? TextOf(entry["address"]) : std::nullopt;
    if (!address || address->empty()) {
      read.damaged = true;
      continue;
    }
    QueuedAlbum album;
    album.address = std::move(*address);
    if (entry.contains("name")) {
      album.name = TextOf(entry["name"]).value_or(std::u16string());
    }
    album.update =
        entry.contains("update") && entry["update"].is_boolean() && entry["update"].get<bool>();
    read.queue.albums.push_back(std::move(album));
  }
  if (file.contains("unlisted")) {
    if (!file["unlisted"].is_array()) {
      read.damaged = true;
    } else {
      for (const nlohmann::json& entry : file["unlisted"]) {
        std::optional<std::u16string> address = TextOf(entry);
        if (address && !address->empty()) {
          read.queue.unlisted.push_back(std::move(*address));
        } else {
          read.damaged = true;
        }
      }
    }
  }
  read.queue.paused =
      file.contains("paused") && file["paused"].is_boolean() && file["paused"].get<bool>();
  return read;
}

std::string SetAsideDamagedQueueFile(const std::string& path) {
  const std::string aside = path + ".damaged";
  return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : path;
}

std::u16string QueueFileDamagedLine(const std::string& path) {
  return u"下载队列文件已损坏, 读不出的部分已略过 | " + Utf8ToUtf16(path);
}

}  // namespace fenk
