/*
 * Works out a pair of folders, one for the catalogue and one for storage, in two stages.
 * CurrentProgramFolderFacts asks the environment and the file system and puts the answers in a
 * plain struct. ChooseProgramFolders then decides from that struct alone, touching neither disk
 * nor environment, so the same facts give the same folders. Its rules run from the user's explicit
 * wish down to the last resort, and the first that fits returns.
 */
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/UserFolders.h"

namespace fenk {
namespace {

// "/srv/fenk//" becomes "/srv/fenk"; the size test keeps the root "/" from becoming empty.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

std::string ExecutableFolder() {
  std::array<char, 4096> buffer{};
  // readlink puts no NUL at the end, so the returned length bounds the text.
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) {
    return {};
  }
  const std::string exe(buffer.data(), static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  // "/fenk" gives "/", since an empty text would mean the folder is unknown.
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// The build writes both programs into one folder and tells it here; an installed copy finds
// itself elsewhere. Compared as files, so a link to the build folder counts as the same.
bool IsBuildFolder(const std::string& folder) {
#ifdef FENK_BUILD_PROGRAM_FOLDER
  std::error_code error;
  return !folder.empty() && std::filesystem::equivalent(folder, FENK_BUILD_PROGRAM_FOLDER, error);
#else
  (void)folder;
  return false;
#endif
}

}  // namespace

std::optional<ProgramFolders> ChooseProgramFolders(const ProgramFolderFacts& facts) {
  if (!facts.fenkHome.empty()) {
    const std::string home = WithoutTrailingSlash(facts.fenkHome);
    return ProgramFolders{home, home, false};
  }
  const std::string& program = facts.programFolder;
  // A catalogue already there decides even when the folder cannot be written; without one, the
  // build folder must be writable.
  const bool ownFolder =
      !program.empty() && (facts.catalogueInProgramFolder ||
                           (facts.runsFromBuildFolder && facts.programFolderWritable));
  if (ownFolder) {
    return ProgramFolders{program, program, false};
  }
  if (!facts.dataFolder.empty() && !facts.picturesFolder.empty()) {
    return ProgramFolders{facts.dataFolder + "/fenk", facts.picturesFolder + "/Fenk", true};
  }
  // A user without a home folder: the program's folder is all there is.
  if (!program.empty()) {
    return ProgramFolders{program, program, false};
  }
  return std::nullopt;
}

ProgramFolderFacts CurrentProgramFolderFacts() {
  ProgramFolderFacts facts;
  if (const char* home = std::getenv("FENK_HOME"); home != nullptr) {
    facts.fenkHome = home;
  }
  facts.programFolder = ExecutableFolder();
  if (!facts.programFolder.empty()) {
    facts.programFolderWritable = ::access(facts.programFolder.c_str(), W_OK | X_OK) == 0;
    facts.runsFromBuildFolder = IsBuildFolder(facts.programFolder);
    std::error_code error;
    // The link itself is looked at, so a catalogue that is a dangling link still counts as
    // present.
    facts.catalogueInProgramFolder = std::filesystem::exists(
        std::filesystem::symlink_status(facts.programFolder + "/" + kCatalogueFileNameUtf8, error));
  }
  facts.dataFolder = UserDataFolder();
  facts.picturesFolder = PicturesFolder();
  return facts;
}

std::optional<ProgramFolders> FindProgramFolders() {
  return ChooseProgramFolders(CurrentProgramFolderFacts());
}

}  // namespace fenk
