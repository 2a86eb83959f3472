// The addresses of a list file (fenk-cli --input): one a line.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

// Each line with the blanks around it taken off; blank lines and lines that start with "#"
// are left out. Line ends may be LF or CRLF.
std::vector<std::string> ParseAddressList(std::string_view text);

// The whole of `path` ("-": standard input); nullopt when it cannot be read.
std::optional<std::string> ReadAddressListFile(const std::string& path,
                                               std::istream& standardInput);

}  // namespace fenk
