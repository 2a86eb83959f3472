// Fenk installed as a user gets it: `cmake --install` into a prefix of its own, then the
// installed fenk-cli run for a user with nothing set (no FENK_HOME, no XDG variables).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using Lines = std::vector<std::string>;

class InstallTest : public testing::Test {
 protected:
  // One install for the tests of this program (each runs as a process of its own under CTest).
  static void SetUpTestSuite() {
    s_prefix = test::MakeTempDir("prefix");
    const CliRun install =
        test::RunToEnd(FENK_CMAKE_COMMAND, {"--install", FENK_BUILD_DIR, "--prefix", s_prefix}, {});
    s_installed = install.status == 0;
    if (!s_installed) {
      s_installErrors = install.errors;
    }
  }

  void SetUp() override {
    ASSERT_TRUE(s_installed) << s_installErrors;
    m_site = std::make_shared<test::AlbumSite>(test::TwoPagesOfThreeSmallPhotos());
    test::ServeAlbumSite(m_server, m_site);
    m_home = test::MakeTempDir("user");
  }

  // fenk-cli as installed, for a user whose environment names nothing but the home folder.
  CliRun Run(const std::vector<std::string>& arguments, std::vector<std::string> more = {}) {
    std::vector<std::string> environment{"HOME=" + m_home, "FENK_HOME", "XDG_DATA_HOME",
                                         "XDG_CONFIG_HOME"};
    environment.insert(environment.end(), more.begin(), more.end());
    return test::RunToEnd(s_prefix + "/bin/fenk-cli", arguments, environment);
  }

  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline std::string s_prefix;
  static inline bool s_installed = false;
  static inline std::string s_installErrors;
  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  std::string m_home;
};

TEST_F(InstallTest, EverythingLandsInItsPlaceAndTheVersionIsTheProjects) {
  std::vector<std::string> files{"bin/fenk-cli", "share/man/man1/fenk-cli.1.gz",
                                 "share/bash-completion/completions/fenk-cli",
                                 "share/doc/fenk/copyright", "share/doc/fenk/changelog.gz"};
  if (FENK_WINDOW_BUILT) {
    files.insert(files.end(),
                 {"bin/fenk", "share/man/man1/fenk.1.gz", "share/applications/fenk.desktop",
                  "share/metainfo/" FENK_APP_ID ".metainfo.xml"});
    for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
      files.push_back(std::string("share/icons/hicolor/") + size + "x" + size + "/apps/fenk.png");
    }
  }
  for (const std::string& file : files) {
    EXPECT_TRUE(fs::is_regular_file(s_prefix + "/" + file)) << file;
  }
  for (const char* program : {"bin/fenk-cli", "bin/fenk"}) {
    if (fs::exists(s_prefix + "/" + program)) {
      EXPECT_NE(fs::status(s_prefix + "/" + program).permissions() & fs::perms::others_exec,
                fs::perms::none)
          << program;
    }
  }

  const CliRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  ASSERT_EQ(version.lines.size(), 2u);
  EXPECT_EQ(version.lines[0], "fenk-cli (Fenk) " FENK_PROJECT_VERSION);
  // The libraries it runs with, by name and version.
  for (const char* library : {"libcurl 7.", "zlib 1.", "libsodium 1."}) {
    EXPECT_NE(version.lines[1].find(library), std::string::npos) << version.lines[1];
  }

  if (FENK_WINDOW_BUILT) {
    // A browser or a file manager hands the window its addresses through the entry.
    const std::string entry = test::ReadFile(s_prefix + "/share/applications/fenk.desktop");
    EXPECT_NE(entry.find("\nExec=fenk %U\n"), std::string::npos) << entry;
  }
}

// With nothing set, the catalogue goes to the data folder and the albums to the pictures folder
// of the user, whichever way the user's folders are named; nothing is written beside the
// installed programs.
TEST_F(InstallTest, AnInstalledFenkCliKeepsItsFilesInTheUsersFolders) {
  const struct {
    const char* what;
    bool ownXdgFolders;    // XDG_DATA_HOME=~/data, XDG_CONFIG_HOME=~/conf
    std::string userDirs;  // the config folder's user-dirs.dirs; none when empty
    std::string catalogueFolder;
    std::string pictures;
  } cases[] = {
      {"the defaults", false, "", ".local/share/fenk", "Pictures"},
      {"the pictures folder of xdg-user-dirs", false,
       "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/图片\"\n", ".local/share/fenk",
       "图片"},
      {"XDG folders of the user's own", true, "XDG_PICTURES_DIR=\"$HOME/Shots\"\n", "data/fenk",
       "Shots"},
  };
  int kind = 0;
  for (const auto& c : cases) {
    m_home = test::MakeTempDir("user");
    std::vector<std::string> environment;
    std::string configFolder = m_home + "/.config";
    if (c.ownXdgFolders) {
      environment = {"XDG_DATA_HOME=" + m_home + "/data", "XDG_CONFIG_HOME=" + m_home + "/conf"};
      configFolder = m_home + "/conf";
    }
    if (!c.userDirs.empty()) {
      fs::create_directories(configFolder);
      test::WriteFile(configFolder + "/user-dirs.dirs", c.userDirs);
    }
    const test::SiteAlbum& album = m_site->AlbumOfKind(++kind);
    const CliRun run = Run({"-q", "--proxy", m_server.ProxyText(), album.Address()}, environment);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.errors;
    EXPECT_EQ(run.lines, Lines{"下载完成. Fenk 为您下载了 6 张图片."}) << c.what;

    const std::string catalogue = m_home + "/" + c.catalogueFolder + "/Fenk.album";
    EXPECT_TRUE(fs::is_regular_file(catalogue)) << c.what;
    EXPECT_EQ(fs::status(m_home + "/" + c.catalogueFolder).permissions() & fs::perms::all,
              fs::perms::owner_all)
        << c.what;
    const std::string albumFolder = m_home + "/" + c.pictures + "/Fenk/" + *album.title;
    EXPECT_EQ(Entries(albumFolder).size(), 6u + 1u) << c.what << ": six photos and the record";

    const CliRun list = Run({"--list"}, environment);
    EXPECT_EQ(list.lines, Lines{*album.title + "\t" + albumFolder + "\t" + album.pageAddresses[0] +
                                " " + album.pageAddresses[1]})
        << c.what;
  }
  const Lines programs = FENK_WINDOW_BUILT ? Lines{"fenk", "fenk-cli"} : Lines{"fenk-cli"};
  EXPECT_EQ(Entries(s_prefix + "/bin"), programs);
}

// A catalogue beside the installed programs (an older way of keeping it) stays the one in use:
// the user never ends up with two.
TEST_F(InstallTest, ACatalogueBesideTheProgramsStaysInUse) {
  const std::string beside = s_prefix + "/bin/Fenk.album";
  test::WriteFile(beside, "");
  const std::string storage = test::MakeTempDir("storage");
  const test::SiteAlbum& album = m_site->AlbumOfKind(2);
  const CliRun run = Run({"-q", "-d", storage, "--proxy", m_server.ProxyText(), album.Address()});
  fs::remove(beside + ".lock");
  const std::string catalogue = test::ReadFile(beside);
  fs::remove(beside);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(catalogue.find("_Qm_Key_AlbumCount=1"), std::string::npos) << catalogue;
  EXPECT_FALSE(fs::exists(m_home + "/.local/share/fenk/Fenk.album"));
}

}  // namespace
}  // namespace fenk
