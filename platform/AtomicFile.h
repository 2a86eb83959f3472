// Replacing a whole file so that a reader sees either the old content or the new, never a mix.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fenk {

// Writes `content` to a new file beside `path`, flushes it to the disk and renames it over
// `path`. On any failure (read-only folder, full disk) the old file is left as it was and the
// temporary file is removed, and errno tells why. A file that existed keeps its permission bits;
// a new one gets the usual 0666 less the umask.
bool WriteFileAtomically(const std::string& path, std::string_view content);

// A new temporary name for a file that will become `name`: "<name>.tmp-<pid>-<n>", so that one
// left behind by a process that died can be told by the pid in it.
std::string TemporaryNameFor(std::string_view name);

// Test seam: runs after the temporary file is written and flushed, just before the rename.
// Returning false abandons the write as a failed rename would. An empty hook removes it.
// Gives back the previous hook.
using AtomicWriteHook = std::function<bool(const std::string& temporaryPath)>;
AtomicWriteHook SetAtomicWriteHookForTesting(AtomicWriteHook hook);

}  // namespace fenk
