// fenk-cli --json: every event of a download as one JSON object, and the album at its end.
// Paths are given relative to the storage folder the download used.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/DownloadController.h"
#include "engine/DownloadEvent.h"

namespace fenk {

nlohmann::json EventJson(const DownloadEvent& event, std::u16string_view storageFolder);
nlohmann::json AlbumJson(const AlbumResult& result, std::u16string_view storageFolder);

// One line of output: compact, and valid UTF-8 whatever a page sent.
std::string JsonLine(const nlohmann::json& value);

}  // namespace fenk
