// The user's own folders as the desktop names them: the home folder, the XDG base folders and
// the pictures folder of xdg-user-dirs. Paths are UTF-8 without a trailing "/"; empty when the
// folder cannot be told (no home folder at all).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// HOME when it is an absolute path, else the home folder of the user's account entry.
std::string HomeFolder();

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative (the XDG rule).
std::string UserDataFolder();

// $XDG_CONFIG_HOME, or ~/.config under the same rule.
std::string UserConfigFolder();

// The PICTURES folder that a user-dirs.dirs text names, "$HOME/..." resolved against `home`.
// None when the text has no usable line for it. The last line for it wins, as when the shell
// reads the file.
std::optional<std::string> PicturesFolderIn(std::string_view userDirs, const std::string& home);

// The user's pictures folder: xdg-user-dirs' PICTURES from UserConfigFolder()/user-dirs.dirs,
// else ~/Pictures. It need not exist.
std::string PicturesFolder();

// Makes `path` and every missing folder above it with `mode` (less the umask): 0700 for the
// program's own data, as the XDG rules ask, 0777 for folders the user browses. False (errno
// set) when one cannot be made or the path names something that is not a folder.
bool MakeFolders(const std::string& path, unsigned mode);

}  // namespace fenk
