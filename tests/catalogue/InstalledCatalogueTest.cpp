// The catalogue of an installed program (no FENK_HOME, not run from the build folder): it lives
// in the user's data folder and albums go to the pictures folder, both made when first needed.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/AlbumManager.h"
#include "platform/TextConvert.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

class InstalledCatalogueTest : public testing::Test {
 protected:
  void SetUp() override {
    m_home = test::MakeTempDir("home");
    m_environment.Set("FENK_HOME", nullptr);
    m_environment.Set("HOME", m_home);
    m_environment.Set("XDG_DATA_HOME", m_home + "/data");
    m_environment.Set("XDG_CONFIG_HOME", m_home + "/config");
    fs::create_directories(m_home + "/config");
    test::WriteFile(m_home + "/config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  }

  std::string DataFolder() const { return m_home + "/data/fenk"; }
  std::u16string Pictures() const { return Utf8ToUtf16(m_home + "/Fotos/Fenk"); }

  test::ScopedEnvironment m_environment;
  std::string m_home;
};

TEST_F(InstalledCatalogueTest, LivesInTheDataFolderAndStoresInThePicturesFolder) {
  ProgramSettings settings;
  CAlbumManager manager(settings);
  EXPECT_FALSE(manager.Load());
  EXPECT_EQ(settings.StorageFolder, Pictures());
  EXPECT_EQ(manager.DefaultStorageFolder(), Pictures());
  EXPECT_EQ(CAlbumManager::GetCatalogueFolder(), Utf8ToUtf16(DataFolder()));
  // Nothing is made by merely looking.
  EXPECT_FALSE(fs::exists(m_home + "/Fotos"));
  EXPECT_FALSE(fs::exists(m_home + "/data"));

  // Only the default storage folder is made: another one that is missing (an unplugged disk)
  // is not.
  const std::string elsewhere = m_home + "/unplugged/disk";
  EXPECT_FALSE(manager.MakeDefaultStorageFolder(Utf8ToUtf16(elsewhere)));
  EXPECT_FALSE(fs::exists(m_home + "/unplugged"));
  EXPECT_TRUE(manager.MakeDefaultStorageFolder(Pictures()));
  EXPECT_TRUE(fs::is_directory(m_home + "/Fotos/Fenk"));

  auto album = std::make_unique<AlbumInfo>();
  album->Name = u"旅行";
  album->Folder = Pictures() + u"/旅行";
  album->RefURLs = {u"http://www.douban.com/photos/album/1/"};
  fs::create_directories(Utf16ToUtf8(album->Folder));
  manager.Add(std::move(album));
  ASSERT_TRUE(manager.Save());
  EXPECT_TRUE(fs::is_regular_file(DataFolder() + "/Fenk.album"));
  EXPECT_EQ(fs::status(DataFolder()).permissions() & fs::perms::all, fs::perms::owner_all);

  ProgramSettings again;
  CAlbumManager second(again);
  EXPECT_TRUE(second.Load());
  ASSERT_EQ(second.Albums().size(), 1u);
  EXPECT_EQ(second.Albums()[0]->Name, u"旅行");
  EXPECT_EQ(again.StorageFolder, Pictures());

  // A stored storage folder that is gone falls back to the pictures folder's "Fenk".
  const std::string chosen = m_home + "/chosen";
  fs::create_directories(chosen);
  again.StorageFolder = Utf8ToUtf16(chosen);
  ASSERT_TRUE(second.Save());
  fs::remove(chosen);
  ProgramSettings third;
  CAlbumManager reloaded(third);
  EXPECT_TRUE(reloaded.Load());
  EXPECT_EQ(third.StorageFolder, Pictures());
}

TEST_F(InstalledCatalogueTest, ADataFolderThatCannotBeMadeIsASaveFailure) {
  test::WriteFile(m_home + "/data", "a file in the way");
  ProgramSettings settings;
  CAlbumManager manager(settings);
  manager.Load();
  EXPECT_FALSE(manager.Save());
  ASSERT_TRUE(manager.LastSaveFailure().has_value());
  EXPECT_EQ(manager.LastSaveFailure()->file, Utf8ToUtf16(DataFolder() + "/Fenk.album"));
  EXPECT_EQ(manager.LastSaveFailure()->reason, u"Not a directory");
  EXPECT_EQ(test::ReadFile(m_home + "/data"), "a file in the way");
}

}  // namespace
}  // namespace fenk
