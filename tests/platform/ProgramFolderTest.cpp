/*
 * Checks which folders hold the catalogue and the default storage, first as a decision over given
 * facts, then with the facts gathered from the running process. FENK_HOME comes first, then a
 * catalogue already beside the programs, then a writable build folder, then the user's own
 * folders. The programs' folder is the last resort, and with no folder known there is no answer.
 */
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

// Where the catalogue and the default storage folder go, for every way the program can run.
TEST(ProgramFolderTest, TheFolderChoice) {
  // The facts of an installed program, with the flags and fenkHome left at their defaults. The
  // cases rely on those defaults: the one that changes nothing expects the user's folders.
  ProgramFolderFacts base;
  base.programFolder = "/opt/fenk/bin";
  base.dataFolder = "/home/ann/.local/share";
  base.picturesFolder = "/home/ann/Bilder";
  const ProgramFolders own{"/opt/fenk/bin", "/opt/fenk/bin", false};
  // The user's folders get a subfolder each, "fenk" under data and "Fenk" under pictures, while
  // the other choices use one folder unchanged for both. The last member is true for the user's
  // folders alone.
  const ProgramFolders user{"/home/ann/.local/share/fenk", "/home/ann/Bilder/Fenk", true};

  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(ProgramFolderFacts&);
    std::optional<ProgramFolders> expected;
  };
  const Case cases[] = {
      {"the build folder, writable: beside the programs, as always",
       [](ProgramFolderFacts& f) {
         f.runsFromBuildFolder = true;
         f.programFolderWritable = true;
       },
       own},
      {"the build folder, read-only: the user's folders",
       [](ProgramFolderFacts& f) { f.runsFromBuildFolder = true; }, user},
      {"installed, not writable (a user and /usr/bin)", [](ProgramFolderFacts&) {}, user},
      {"installed and writable (root, or a copy in a folder of the user's)",
       [](ProgramFolderFacts& f) { f.programFolderWritable = true; }, user},
      {"installed with a catalogue beside the programs: that one stays in use",
       [](ProgramFolderFacts& f) { f.catalogueInProgramFolder = true; }, own},
      {"the build folder with its catalogue",
       [](ProgramFolderFacts& f) {
         f.runsFromBuildFolder = true;
         f.programFolderWritable = true;
         f.catalogueInProgramFolder = true;
       },
       own},
      {"FENK_HOME wins over the build folder",
       [](ProgramFolderFacts& f) {
         // Trailing slashes are dropped, giving "/tmp/place", but a FENK_HOME of "/" must stay "/"
         // and not become empty.
         f.fenkHome = "/tmp/place//";
         f.runsFromBuildFolder = true;
         f.programFolderWritable = true;
       },
       ProgramFolders{"/tmp/place", "/tmp/place", false}},
      {"FENK_HOME wins over a catalogue beside the programs",
       [](ProgramFolderFacts& f) {
         f.fenkHome = "/tmp/place";
         f.catalogueInProgramFolder = true;
       },
       ProgramFolders{"/tmp/place", "/tmp/place", false}},
      {"FENK_HOME wins when installed", [](ProgramFolderFacts& f) { f.fenkHome = "/srv/fenk"; },
       ProgramFolders{"/srv/fenk", "/srv/fenk", false}},
      {"FENK_HOME set to \"/\"", [](ProgramFolderFacts& f) { f.fenkHome = "/"; },
       ProgramFolders{"/", "/", false}},
      {"installed, the executable's folder unknown: the user's folders",
       [](ProgramFolderFacts& f) { f.programFolder.clear(); }, user},
      {"installed without a home folder: the programs' folder is all there is",
       [](ProgramFolderFacts& f) {
         // With neither folder known, the programs' folder is taken even though it is not marked
         // writable.
         f.dataFolder.clear();
         f.picturesFolder.clear();
       },
       own},
      {"no folder at all",
       [](ProgramFolderFacts& f) {
         f.programFolder.clear();
         f.dataFolder.clear();
         f.picturesFolder.clear();
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one case's changes do not reach the next.
    ProgramFolderFacts facts = base;
    c.change(facts);
    EXPECT_EQ(ChooseProgramFolders(facts), c.expected) << c.what;
  }
}

// The facts as this test program finds them: it is not where the build puts the programs, so
// without FENK_HOME it takes the user's folders from the environment.
TEST(ProgramFolderTest, ThisProgramOutsideTheBuildFolderUsesTheUsersFolders) {
  test::ScopedEnvironment environment;
  const std::string home = test::MakeTempDir("home");
  const std::string data = test::MakeTempDir("data");
  const std::string config = test::MakeTempDir("config");
  // The $HOME in this file has to be expanded: the pictures folder expected below is home +
  // "/Fotos".
  test::WriteFile(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  environment.Set("HOME", home);
  environment.Set("XDG_DATA_HOME", data);
  environment.Set("XDG_CONFIG_HOME", config);

  environment.Set("FENK_HOME", "/tmp/some/place//");
  EXPECT_EQ(FindProgramFolders(), (ProgramFolders{"/tmp/some/place", "/tmp/some/place", false}));

  // An empty FENK_HOME counts as not set. The cast gives both list elements the same type, without
  // which the loop's list would not compile.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    environment.Set("FENK_HOME", unset);
    const ProgramFolderFacts facts = CurrentProgramFolderFacts();
    EXPECT_EQ(facts.programFolder,
              std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_FALSE(facts.runsFromBuildFolder);
    EXPECT_EQ(FindProgramFolders(), (ProgramFolders{data + "/fenk", home + "/Fotos/Fenk", true}));
  }

  // FENK_HOME is still empty from the loop's last round. Without the two XDG variables the data
  // folder falls back to .local/share under HOME. The user-dirs.dirs written above is no longer
  // found, so Pictures takes the place of Fotos.
  environment.Set("XDG_DATA_HOME", nullptr);
  environment.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(FindProgramFolders(),
            (ProgramFolders{home + "/.local/share/fenk", home + "/Pictures/Fenk", true}));
}

}  // namespace
}  // namespace fenk
