// The program folder: where the catalogue lives and the default storage folder.
#pragma once

#include <optional>
#include <string>

namespace fenk {

// FENK_HOME when it is set and not empty, otherwise the folder of the running executable.
// UTF-8, without a trailing "/" (except for the root). Empty optional when neither is known.
std::optional<std::string> ProgramFolder();

}  // namespace fenk
