// The catalogue file against what can go wrong around it: long names, leftovers of earlier
// saves, files from the Windows program, crashes and files that cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>

#include "catalogue/AlbumManager.h"
#include "catalogue/Base64.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace fenk {
namespace {

using test::CatalogueFixture;

std::string B64(std::u16string_view text) { return Utf16ToUtf8(EncodeStoredText(text)); }

class CatalogueFileTest : public CatalogueFixture {};

// A name whose section name would pass 511 characters is stored cut to the longest start that
// fits, so that the name key and the section name agree and the album loads again.
TEST_F(CatalogueFileTest, TooLongNamesAreStoredCutAndLoadAgain) {
  const std::u16string folder = MakeAlbumFolder("long");
  const std::u16string pair = u"😀";
  const struct {
    std::u16string name;
    bool base64;
    std::u16string expected;
  } cases[] = {
      {std::u16string(300, u'长'), true, std::u16string(184, u'长')},
      {std::u16string(183, u'a') + pair + u"tail", true, std::u16string(183, u'a')},
      {std::u16string(184, u'a'), true, std::u16string(184, u'a')},
      {std::u16string(600, u'p'), false, std::u16string(495, u'p')},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(CataloguePath());
    {
      auto first = LoadCatalogue();
      first->manager.SetBase64Mode(c.base64);
      first->manager.Add(MakeAlbum(c.name, folder, {u"https://a/"}));
      ASSERT_TRUE(first->manager.Save());
      EXPECT_EQ(first->manager.Albums()[0]->Name, c.name);  // the record itself keeps it all
    }
    auto second = LoadCatalogue();
    ASSERT_EQ(Names(second->manager), std::vector<std::u16string>{c.expected});
    EXPECT_EQ(second->manager.Albums()[0]->Folder, folder);
    EXPECT_EQ(second->manager.Albums()[0]->RefURLs, std::vector<std::u16string>{u"https://a/"});
  }
}

// Saving an album with an empty name writes an empty name key rather than none, so the name an
// earlier save left under that index does not come back as a copy of another album.
TEST_F(CatalogueFileTest, AnEmptyNameBlanksItsKeyInsteadOfLeavingAnOldName) {
  const std::u16string a = MakeAlbumFolder("a"), b = MakeAlbumFolder("b"), c = MakeAlbumFolder("c");
  {
    auto first = LoadCatalogue();
    first->manager.Add(MakeAlbum(u"A", a));
    first->manager.Add(MakeAlbum(u"B", b));
    first->manager.Add(MakeAlbum(u"C", c));
    ASSERT_TRUE(first->manager.Save());
  }
  std::filesystem::remove(Utf16ToUtf8(b));
  {
    auto second = LoadCatalogue();
    ASSERT_EQ(Names(second->manager), (std::vector<std::u16string>{u"A", u"C"}));
    second->manager.Add(MakeAlbum(u"", MakeAlbumFolder("No Title")));
    ASSERT_TRUE(second->manager.Save());
  }
  // B, whose folder is missing, keeps its place: the empty name comes after C.
  EXPECT_NE(Catalogue().find("_Qm_Key_AlbumName_3=\n"), std::string::npos);
  EXPECT_EQ(Names(LoadCatalogue()->manager), (std::vector<std::u16string>{u"A", u"C"}));
  // In a new file the empty key is the only trace of that album.
  std::filesystem::remove(CataloguePath());
  auto fresh = LoadCatalogue();
  fresh->manager.Add(MakeAlbum(u"", a));
  ASSERT_TRUE(fresh->manager.Save());
  EXPECT_EQ(Catalogue().find("[_Qm_App__Qm_App_]"), std::string::npos);
}

// As the Windows program leaves it: CR LF, names in other cases, blanks and quotes around
// values, a plain-mode catalogue, a blank line between sections, a password typed in readable
// form.
TEST_F(CatalogueFileTest, ACatalogueFromTheWindowsProgramLoadsAndIsWrittenWithLf) {
  const std::u16string folder = MakeAlbumFolder("旅行");
  const std::string storage = m_home + "/albums";
  WriteCatalogue(
      "[_QM_APP_DEFAULT__I_AM_QM__FENK]\r\n"
      "_Qm_Key_AlbumCount = 2\r\n"
      "_Qm_Key_B_Flag=0\r\n"
      "_Qm_Key_AlbumBaseDir=\"" +
      storage +
      "\"\r\n"
      "_Qm_Key_AlbumName_0=旅行\r\n"
      "_Qm_Key_AlbumName_1=Gone\r\n"
      "\r\n"
      "[_Qm_App_Prxy]\r\n"
      "_qm_key_flag=1\r\n"
      "_Qm_Key_IP=-1062731519\r\n"
      "_Qm_Key_PORT=8080\r\n"
      "_Qm_Key_User=  someone  \r\n"
      "_Qm_Key_Pass=secret\r\n"
      "\r\n"
      "[_qm_app_旅行_qm_app_]\r\n"
      "_Qm_Key_AlbumDir=" +
      Utf16ToUtf8(folder) +
      "\r\n"
      "_Qm_Key_RefURLCount=1\r\n"
      "_Qm_Key_RefURL_0=http://www.douban.com/photos/album/9/\r\n");
  {
    auto loaded = LoadCatalogue();
    ASSERT_TRUE(loaded->loaded);
    EXPECT_FALSE(loaded->manager.Base64Mode());
    ASSERT_EQ(Names(loaded->manager), std::vector<std::u16string>{u"旅行"});
    EXPECT_EQ(loaded->manager.Albums()[0]->Folder, folder);
    EXPECT_EQ(loaded->settings.StorageFolder, Utf8ToUtf16(storage));
    EXPECT_TRUE(loaded->settings.ProxyEnabled);
    EXPECT_EQ(loaded->settings.ProxyServer, u"192.168.1.1:8080");
    EXPECT_EQ(loaded->settings.ProxyUser, u"someone");
    EXPECT_EQ(loaded->settings.ProxyPassword, u"secret");
    loaded->manager.SetBase64Mode(true);
    ASSERT_TRUE(loaded->manager.Save());
  }
  const std::string file = Catalogue();
  EXPECT_EQ(file.find('\r'), std::string::npos);
  EXPECT_EQ(file.find("secret"), std::string::npos);
  // Replaced where they stood, under the names as the file spells them; the album whose folder
  // is missing stays.
  EXPECT_NE(file.find("[_QM_APP_DEFAULT__I_AM_QM__FENK]\n_Qm_Key_AlbumCount=2\n"
                      "_Qm_Key_B_Flag=1\n_Qm_Key_AlbumBaseDir=" +
                      B64(Utf8ToUtf16(storage)) + "\n_Qm_Key_AlbumName_0=" + B64(u"旅行") +
                      "\n_Qm_Key_AlbumName_1=" + B64(u"Gone") +
                      "\n\n"
                      "[_Qm_App_Prxy]\n_qm_key_flag=1\n"),
            std::string::npos);
  const auto again = LoadCatalogue();
  EXPECT_EQ(Names(again->manager), std::vector<std::u16string>{u"旅行"});
  EXPECT_EQ(again->settings.ProxyPassword, u"secret");
}

TEST_F(CatalogueFileTest, ACrashBetweenWritingAndRenamingLeavesTheOldCatalogue) {
  const std::u16string folder = MakeAlbumFolder("old");
  {
    auto first = LoadCatalogue();
    first->manager.Add(MakeAlbum(u"Old", folder));
    ASSERT_TRUE(first->manager.Save());
  }
  const std::string before = Catalogue();
  auto second = LoadCatalogue();
  second->manager.Add(MakeAlbum(u"New", MakeAlbumFolder("new")));
  EXPECT_EXIT(
      {
        SetAtomicWriteHookForTesting([](const std::string&) -> bool { ::_exit(9); });
        second->manager.Save();
      },
      testing::ExitedWithCode(9), "");
  EXPECT_EQ(Catalogue(), before);
  EXPECT_EQ(Names(LoadCatalogue()->manager), std::vector<std::u16string>{u"Old"});
  // A failed rename reports failure, keeps the old file and the albums in memory.
  SetAtomicWriteHookForTesting([](const std::string&) { return false; });
  EXPECT_FALSE(second->manager.Save());
  EXPECT_EQ(Catalogue(), before);
  EXPECT_EQ(Names(second->manager), (std::vector<std::u16string>{u"Old", u"New"}));
  SetAtomicWriteHookForTesting({});
  EXPECT_TRUE(second->manager.Save());
  EXPECT_EQ(Names(LoadCatalogue()->manager), (std::vector<std::u16string>{u"Old", u"New"}));
}

TEST_F(CatalogueFileTest, AReadOnlyProgramFolderLeavesTheOldCatalogue) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind the superuser";
  }
  WriteCatalogue(std::string("[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_AlbumCount=0\n"));
  const std::string before = Catalogue();
  auto loaded = LoadCatalogue();
  loaded->manager.Add(MakeAlbum(u"New", MakeAlbumFolder("new")));
  std::filesystem::permissions(
      m_home, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(loaded->manager.Save());
  std::filesystem::permissions(m_home, std::filesystem::perms::owner_all);
  EXPECT_EQ(Catalogue(), before);
}

// Something is there that cannot be read: it is not replaced by a catalogue without its albums.
TEST_F(CatalogueFileTest, ACatalogueThatCannotBeReadIsNotOverwritten) {
  std::filesystem::create_directories(CataloguePath());
  test::WriteFile(CataloguePath() + "/inside", "keep");
  auto loaded = LoadCatalogue();
  EXPECT_FALSE(loaded->loaded);
  EXPECT_TRUE(loaded->manager.Albums().empty());
  EXPECT_EQ(loaded->settings.StorageFolder, Utf8ToUtf16(m_home));
  loaded->manager.Add(MakeAlbum(u"New", MakeAlbumFolder("new")));
  EXPECT_FALSE(loaded->manager.Save());
  ASSERT_TRUE(loaded->manager.LastSaveFailure());
  EXPECT_FALSE(loaded->manager.LastSaveFailure()->diskFull);  // not said as a full disk
  EXPECT_EQ(test::ReadFile(CataloguePath() + "/inside"), "keep");
}

TEST_F(CatalogueFileTest, AFailedSaveSaysWhichFileAndWhy) {
  auto loaded = LoadCatalogue();
  loaded->manager.Add(MakeAlbum(u"A", MakeAlbumFolder("a")));
  SetAtomicWriteHookForTesting([](const std::string&) {
    errno = ENOSPC;
    return false;
  });
  EXPECT_FALSE(loaded->manager.Save());
  SetAtomicWriteHookForTesting({});
  ASSERT_TRUE(loaded->manager.LastSaveFailure());
  EXPECT_EQ(loaded->manager.LastSaveFailure()->file, Utf8ToUtf16(CataloguePath()));
  EXPECT_EQ(loaded->manager.LastSaveFailure()->reason, u"No space left on device");
  EXPECT_TRUE(loaded->manager.LastSaveFailure()->diskFull);
  // The change is kept for the next save, which writes it.
  ASSERT_TRUE(loaded->manager.Save());
  EXPECT_FALSE(loaded->manager.LastSaveFailure());
  EXPECT_EQ(Names(LoadCatalogue()->manager), std::vector<std::u16string>{u"A"});
}

}  // namespace
}  // namespace fenk
