// The versions of the libraries fenk-cli runs with, as each reports itself at run time (which
// may be newer than the one it was built against), for `--version` and for bug reports.
#pragma once

#include <string>

namespace fenk {

// "libcurl 7.88.1 (OpenSSL/3.0.15), zlib 1.2.13, libsodium 1.0.18"
std::string LibraryVersions();

}  // namespace fenk
