/*
 * Splits list text into trimmed addresses, and separately reads such text whole from a file or a
 * given stream; neither function calls the other or keeps state.
 */
#include "cli/AddressList.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fenk {

std::vector<std::string> ParseAddressList(std::string_view text) {
  std::vector<std::string> addresses;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed has no rest, so `text` becomes empty and the loop ends after
    // it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t first = line.find_first_not_of(" \t\r\f\v");
    if (first == std::string_view::npos) {
      continue;
    }
    line = line.substr(first, line.find_last_not_of(" \t\r\f\v") - first + 1);
    if (!line.starts_with('#')) {
      addresses.emplace_back(line);
    }
  }
  return addresses;
}

std::optional<std::string> ReadAddressListFile(const std::string& path,
                                               std::istream& standardInput) {
  std::ostringstream text;
  if (path == "-") {
    text << standardInput.rdbuf();
    return text.str();
  }
  std::error_code error;
  // On POSIX systems a directory can be opened for reading, so the open test below would not turn
  // it away.
  if (std::filesystem::is_directory(path, error)) {
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  text << file.rdbuf();
  if (file.bad()) {
    return std::nullopt;
  }
  return text.str();
}

}  // namespace fenk
