/*
 * Finds the user's folders from the environment, falling back on the account entry and on fixed
 * names under the home folder, and makes folders on request. BaseFolder serves both XDG lookups.
 * PicturesFolder reads user-dirs.dirs from the config folder and leaves the parsing to
 * PicturesFolderIn, which works on text alone and needs no file. Finding a folder never creates
 * it; MakeFolders is the one function here that changes the disk.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fenk {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// An XDG base folder: the variable when it holds an absolute path, else `fallback` under home.
std::string BaseFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
    return WithoutTrailingSlash(value);
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : WithoutTrailingSlash(home) + fallback;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The value of one "NAME=value" line as the shell reads it: double quotes group, a backslash
// takes the next character as it is. Gives the text and whether it began with an unquoted,
// unescaped "$HOME" (which it then leaves out).
struct LineValue {
  std::string text;
  bool underHome = false;
};

LineValue ReadValue(std::string_view value) {
  LineValue result;
  size_t i = 0;
  bool quoted = false;
  if (i < value.size() && value[i] == '"') {
    quoted = true;
    ++i;
  }
  // Looked for just once, at the start: "$HOME/Bilder" in quotes gives underHome and the text
  // "/Bilder". Any later "$" stays in the text as it is.
  for (std::string_view home : {"$HOME", "${HOME}"}) {
    const std::string_view rest = value.substr(i);
    if (rest.starts_with(home)) {
      const char after = rest.size() > home.size() ? rest[home.size()] : '\0';
      // The name must end here, so "$HOMEWORK" is not taken for "$HOME" followed by "WORK".
      if (after == '/' || after == '"' || after == '\0' || IsBlank(after)) {
        result.underHome = true;
        i += home.size();
        break;
      }
    }
  }
  for (; i < value.size(); ++i) {
    const char c = value[i];
    // A backslash at the very end has nothing to escape and is kept as text.
    if (c == '\\' && i + 1 < value.size()) {
      result.text += value[++i];
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (IsBlank(c) || c == '#')) {
      break;
    } else {
      result.text += c;
    }
  }
  return result;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return WithoutTrailingSlash(home);
  }
  const passwd* entry = ::getpwuid(::getuid());
  // getpwuid may reuse its storage at the next call, so the path is copied out at once.
  return entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir == '/'
             ? WithoutTrailingSlash(entry->pw_dir)
             : std::string();
}

std::string UserDataFolder() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }

std::string UserConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

std::optional<std::string> PicturesFolderIn(std::string_view userDirs, const std::string& home) {
  constexpr std::string_view kName = "XDG_PICTURES_DIR";
  std::optional<std::string> found;
  std::istringstream lines{std::string(userDirs)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view rest = line;
    while (!rest.empty() && IsBlank(rest.front())) {
      rest.remove_prefix(1);
    }
    if (!rest.starts_with(kName)) {
      continue;
    }
    rest.remove_prefix(kName.size());
    while (!rest.empty() && IsBlank(rest.front())) {
      rest.remove_prefix(1);
    }
    // Blanks aside, the name must be followed by "=", which rules out longer names such as
    // XDG_PICTURES_DIRS.
    if (!rest.starts_with('=')) {
      continue;
    }
    rest.remove_prefix(1);
    while (!rest.empty() && IsBlank(rest.front())) {
      rest.remove_prefix(1);
    }
    const LineValue value = ReadValue(rest);
    if (value.underHome) {
      // The rest must be empty or begin with "/": a quoted "$HOME" followed directly by x would
      // otherwise turn "/home/u" into "/home/ux".
      if (home.empty() || !(value.text.empty() || value.text.front() == '/')) {
        continue;
      }
      found = WithoutTrailingSlash(home + value.text);
    } else if (value.text.starts_with('/')) {
      found = WithoutTrailingSlash(value.text);
    }
    // Anything else (a relative path, an empty value) names no folder; an earlier line stands.
  }
  return found;
}

std::string PicturesFolder() {
  const std::string home = HomeFolder();
  if (const std::string config = UserConfigFolder(); !config.empty()) {
    std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      if (std::optional<std::string> pictures = PicturesFolderIn(text.str(), home)) {
        return *pictures;
      }
    }
  }
  return home.empty() ? std::string() : home + "/Pictures";
}

bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty() || path.front() != '/') {
    errno = EINVAL;
    return false;
  }
  // Works from the top down, since mkdir needs the parent to exist: "/a/b" makes "/a" and then
  // "/a/b". The search starts at 1 to pass over the root.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    // A prefix ending in "/" comes from the root, a doubled slash or a trailing one, and has
    // nothing new to make. EEXIST is no failure, also when another process made the folder a
    // moment ago.
    if (!prefix.empty() && prefix.back() != '/' &&
        ::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      return false;
    }
    // Must leave before the loop steps on, as npos + 1 wraps to 0 and the search would start
    // again.
    if (slash == std::string::npos) {
      break;
    }
  }
  struct stat info {};
  // EEXIST may also have meant a plain file, so the result is checked; stat follows links, and a
  // link to a folder is accepted.
  if (::stat(path.c_str(), &info) != 0) {
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace fenk
