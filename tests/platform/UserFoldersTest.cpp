/*
 * Checks how the user's data, config and pictures folders are worked out, and how missing folders
 * are made. The parser for user-dirs.dirs is first tested on plain strings with a made-up home.
 * The environment test then joins it to HOME, the XDG variables and a real file on disk. The last
 * test works on real folders and looks at their permission bits and at errno.
 */
#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

TEST(UserFoldersTest, PicturesFolderOfAUserDirsFile) {
  const std::string home = "/home/ann";
  // Each case is the whole text of a user-dirs file and the folder expected from it. Escapes are
  // undone inside quotes, a trailing slash is dropped, and $HOME counts only as a complete,
  // unescaped name. A line giving a relative path is passed over, so it does not cancel a usable
  // line before it.
  const struct {
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      // As xdg-user-dirs-update writes it.
      {"# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
       "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/home/ann/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/photos/ann\"\n", "/srv/photos/ann"},
      {"XDG_PICTURES_DIR=\"$HOME/图片\"\r\n", "/home/ann/图片"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Shots\"\n", "/home/ann/My \"Best\" Shots"},
      {"XDG_PICTURES_DIR=\"$HOME/a\\\\b\\$c\"\n", "/home/ann/a\\b$c"},
      {"XDG_PICTURES_DIR=$HOME/Plain # no quotes\n", "/home/ann/Plain"},
      {"  XDG_PICTURES_DIR = \"${HOME}/Pics/\"\n", "/home/ann/Pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},  // switched off: the home folder itself
      // The last usable line wins, as when the shell reads the file.
      {"XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n", "/home/ann/New"},
      {"XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"relative/path\"\n", "/home/ann/Old"},
      // Names no folder.
      {"", std::nullopt},
      {"#XDG_PICTURES_DIR=\"$HOME/Commented\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"\\$HOME/x\"\n", std::nullopt},  // a folder literally named "$HOME"
      {"XDG_PICTURES_DIRS=\"/x\"\nMY_XDG_PICTURES_DIR=\"/y\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PicturesFolderIn(c.text, home), c.expected) << c.text;
  }
  // With an empty home, $HOME/Bilder would turn into "/Bilder", a folder at the root, so no folder
  // is the expected answer.
  EXPECT_EQ(PicturesFolderIn("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""), std::nullopt);
}

// The base folders follow the XDG rules: the variable when absolute, else under HOME; the
// pictures folder comes from the config folder's user-dirs.dirs, else ~/Pictures.
TEST(UserFoldersTest, BaseAndPicturesFoldersFromTheEnvironment) {
  test::ScopedEnvironment environment;
  const std::string home = test::MakeTempDir("home");
  const std::string config = test::MakeTempDir("config");
  // The trailing slash is deliberate: the expected paths below are built from home without it, so
  // a doubled slash in a result fails the test.
  environment.Set("HOME", home + "/");
  const struct {
    const char* data;
    const char* config;
    std::string expectedData;
    std::string expectedConfig;
  } cases[] = {
      {"/xdg/data", config.c_str(), "/xdg/data", config},
      {"/xdg/data/", nullptr, "/xdg/data", home + "/.config"},
      {nullptr, "", home + "/.local/share", home + "/.config"},
      {"relative/data", "relative/config", home + "/.local/share", home + "/.config"},
  };
  // A null pointer stands for an unset variable. The rows show that unset, empty and relative
  // values all fall back to the folder under HOME, and that a trailing slash is removed from an
  // absolute one.
  for (const auto& c : cases) {
    environment.Set("XDG_DATA_HOME", c.data);
    environment.Set("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(UserDataFolder(), c.expectedData) << (c.data ? c.data : "unset");
    EXPECT_EQ(UserConfigFolder(), c.expectedConfig) << (c.config ? c.config : "unset");
  }

  environment.Set("XDG_CONFIG_HOME", config);
  // The config folder is still empty here, so this is the ~/Pictures fallback; the same call gives
  // another answer once the file is written, which shows that the file is read on each call.
  EXPECT_EQ(PicturesFolder(), home + "/Pictures");
  test::WriteFile(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  EXPECT_EQ(PicturesFolder(), home + "/Fotos");
  environment.Set("XDG_CONFIG_HOME", nullptr);  // ~/.config has no user-dirs.dirs
  EXPECT_EQ(PicturesFolder(), home + "/Pictures");
}

TEST(UserFoldersTest, MakeFoldersMakesEveryMissingFolderWithItsMode) {
  const std::string root = test::MakeTempDir("make");
  // The doubled slash checks that an empty path component is skipped and not treated as a folder.
  const std::string deep = root + "/a/b//c";
  ASSERT_TRUE(MakeFolders(deep, 0700));
  EXPECT_TRUE(fs::is_directory(deep));
  // The intermediate folders must have the requested mode as well, not only the last one.
  for (const std::string& made : {root + "/a", root + "/a/b", root + "/a/b/c"}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  EXPECT_TRUE(MakeFolders(deep, 0700)) << "there already";

  // The umask is set so that the result is predictable: 0777 with 022 masked out gives 0755, the
  // bits expected below. It belongs to the whole process, so it is restored straight after the
  // call.
  const mode_t old = ::umask(022);
  EXPECT_TRUE(MakeFolders(root + "/open", 0777));
  ::umask(old);
  EXPECT_EQ(fs::status(root + "/open").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);

  test::WriteFile(root + "/file", "x");
  // Cleared first so that an ENOTDIR left by an earlier call cannot satisfy the check below.
  errno = 0;
  EXPECT_FALSE(MakeFolders(root + "/file", 0700));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(MakeFolders(root + "/file/below", 0700));
  EXPECT_FALSE(MakeFolders("relative/folder", 0700));
  // The refusal must come before anything is created in the working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
}  // namespace fenk
