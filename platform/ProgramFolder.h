// Where the catalogue "Fenk.album" lives and where albums go unless the user chose a storage
// folder.
//
// Run from the folder the build put it in, the program keeps both in its own folder, as it
// always has: a user who builds Fenk finds everything beside the programs. Installed (in
// /usr/bin, or any folder other than the build's), that folder is not the user's to write, so
// the catalogue goes to the user's data folder and the albums to the pictures folder.
// FENK_HOME overrides both. A catalogue already beside the programs stays in use there, so
// that no user ever has two catalogues.
#pragma once

#include <optional>
#include <string>

namespace fenk {

inline constexpr char kCatalogueFileNameUtf8[] = "Fenk.album";

struct ProgramFolders {
  std::string catalogue;  // holds Fenk.album
  std::string storage;    // the default storage folder
  // Both are the user's own folders, which the program makes when it first needs them.
  bool madeOnFirstUse = false;
  friend bool operator==(const ProgramFolders&, const ProgramFolders&) = default;
};

// What the choice depends on, as found on the running system.
struct ProgramFolderFacts {
  std::string fenkHome;       // FENK_HOME; empty when unset
  std::string programFolder;  // the running executable's folder; empty when unknown
  bool programFolderWritable = false;
  bool runsFromBuildFolder = false;  // the executable is where the build wrote it
  bool catalogueInProgramFolder = false;
  std::string dataFolder;      // the user's XDG data folder; empty when unknown
  std::string picturesFolder;  // the user's pictures folder; empty when unknown
};

// The folders for these facts; none when no folder can be had at all.
std::optional<ProgramFolders> ChooseProgramFolders(const ProgramFolderFacts& facts);

// The facts of this process: its environment, its executable and the user's folders.
ProgramFolderFacts CurrentProgramFolderFacts();

// ChooseProgramFolders(CurrentProgramFolderFacts()).
std::optional<ProgramFolders> FindProgramFolders();

}  // namespace fenk
