// Temporary files left behind by processes that ended before they could rename or remove them
// (a kill -9 mid-write, a power cut). Each is named "<file>.tmp-<pid>-<n>" by its writer, so
// whether its owner still runs can be told from the name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace fenk {

// The owner's pid a temporary file's name carries ("<file>.tmp-<pid>-<n>", <file> not empty);
// none for any other name.
std::optional<pid_t> TemporaryFileOwner(std::string_view name);

// Removes the regular files in `folder` named as temporary files whose owner no longer runs.
// Files of running processes (this one included), of processes this user may not signal, and
// anything that is not a regular file (symbolic links are never followed) are left alone.
// `folder` itself is opened as named; gives the number of files removed.
size_t RemoveOrphanedTemporaryFiles(const std::string& folder);

// The same in a folder already open (not closed here), for callers that opened it without
// following symbolic links.
size_t RemoveOrphanedTemporaryFiles(int folderFd);

}  // namespace fenk
