#include "catalogue/AlbumManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <tuple>

#include "catalogue/Base64.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace fenk {
namespace {

using test::CatalogueFixture;

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text); }
std::string B64(std::u16string_view text) { return Narrow(EncodeStoredText(text)); }

constexpr std::string_view kHeader = "[_Qm_App_Default__I_am_Qm__Fenk]\n";

class AlbumManagerTest : public CatalogueFixture {};

TEST_F(AlbumManagerTest, TheFirstSaveWritesTheExampleFileByteForByte) {
  ProgramSettings settings;
  CAlbumManager manager(settings);
  EXPECT_TRUE(manager.Base64Mode());
  EXPECT_FALSE(manager.Load());  // no file yet
  EXPECT_EQ(settings.StorageFolder, Utf8ToUtf16(m_home));
  EXPECT_TRUE(manager.Base64Mode());
  settings.StorageFolder = u"D:\\Photos";
  manager.Add(
      MakeAlbum(u"旅行", u"D:\\Photos\\旅行", {u"https://www.douban.com/photos/album/123/"}));
  ASSERT_TRUE(manager.Save());
  EXPECT_EQ(Catalogue(),
            "[_Qm_App_Default__I_am_Qm__Fenk]\n"
            "_Qm_Key_AlbumCount=1\n"
            "_Qm_Key_B_Flag=1\n"
            "_Qm_Key_AlbumBaseDir=RAA6AFwAUABoAG8AdABvAHMA\n"
            "_Qm_Key_AlbumName_0=xWVMiA==\n"
            "[_Qm_App_Prxy]\n"
            "_Qm_Key_Flag=0\n"
            "_Qm_Key_IP=0\n"
            "_Qm_Key_PORT=0\n"
            "_Qm_Key_User=\n"
            "_Qm_Key_Pass=\n"
            "[_Qm_App_xWVMiA==_Qm_App_]\n"
            "_Qm_Key_AlbumDir=RAA6AFwAUABoAG8AdABvAHMAXADFZUyI\n"
            "_Qm_Key_RefURLCount=1\n"
            "_Qm_Key_RefURL_0=https://www.douban.com/photos/album/123/\n");
}

TEST_F(AlbumManagerTest, SavedAlbumsLoadBackInOrder) {
  const std::u16string trip = MakeAlbumFolder("旅行");
  const std::u16string smile = MakeAlbumFolder("smile");
  const std::u16string empty = MakeAlbumFolder("no addresses");
  {
    auto first = LoadCatalogue();
    first->manager.Add(MakeAlbum(u"旅行", trip, {u"https://a/1/", u"https://a/1/?start=18"}));
    first->manager.Add(MakeAlbum(u"😀 mixed Ünïcode", smile, {u"https://b/2/"}));
    first->manager.Add(MakeAlbum(u"Bare", empty));
    ASSERT_TRUE(first->manager.Save());
  }
  const auto second = LoadCatalogue();
  ASSERT_TRUE(second->loaded);
  ASSERT_EQ(second->manager.Albums().size(), 3u);
  const AlbumInfo& a = *second->manager.Albums()[0];
  EXPECT_EQ(a.Name, u"旅行");
  EXPECT_EQ(a.Folder, trip);
  EXPECT_EQ(a.RefURLs, (std::vector<std::u16string>{u"https://a/1/", u"https://a/1/?start=18"}));
  EXPECT_EQ(second->manager.Albums()[1]->Name, u"😀 mixed Ünïcode");
  EXPECT_EQ(second->manager.Albums()[1]->Folder, smile);
  EXPECT_EQ(second->manager.Albums()[2]->Name, u"Bare");
  EXPECT_TRUE(second->manager.Albums()[2]->RefURLs.empty());
  EXPECT_TRUE(second->manager.Base64Mode());
}

// Flag 2 or no flag: plain mode. Saving in Base64 mode adds Base64 sections beside the old ones.
TEST_F(AlbumManagerTest, PlainModeCataloguesAreRewrittenInBase64Mode) {
  const std::u16string folder = MakeAlbumFolder("Holiday");
  for (const std::string flagLine : {"_Qm_Key_B_Flag=2\n", ""}) {
    const std::string plainSection =
        "[_Qm_App_Holiday_Qm_App_]\n"
        "_Qm_Key_AlbumDir=" +
        Narrow(folder) +
        "\n"
        "_Qm_Key_RefURLCount=1\n"
        "_Qm_Key_RefURL_0=https://x/1/\n";
    WriteCatalogue(std::string(kHeader) + "_Qm_Key_AlbumCount=1\n" + flagLine +
                   "_Qm_Key_AlbumName_0=Holiday\n" + plainSection);
    auto loaded = LoadCatalogue();
    ASSERT_TRUE(loaded->loaded);
    EXPECT_FALSE(loaded->manager.Base64Mode());
    ASSERT_EQ(Names(loaded->manager), std::vector<std::u16string>{u"Holiday"});
    EXPECT_EQ(loaded->manager.Albums()[0]->Folder, folder);
    loaded->manager.SetBase64Mode(true);
    ASSERT_TRUE(loaded->manager.Save());
    const std::string file = Catalogue();
    EXPECT_NE(file.find("_Qm_Key_B_Flag=1\n"), std::string::npos);
    EXPECT_NE(file.find("_Qm_Key_AlbumName_0=" + B64(u"Holiday") + "\n"), std::string::npos);
    EXPECT_NE(file.find("[_Qm_App_" + B64(u"Holiday") +
                        "_Qm_App_]\n_Qm_Key_AlbumDir=" + B64(folder) + "\n"),
              std::string::npos);
    EXPECT_NE(file.find(plainSection), std::string::npos);  // the old section stays as it was
    const auto again = LoadCatalogue();
    EXPECT_TRUE(again->manager.Base64Mode());
    EXPECT_EQ(Names(again->manager), std::vector<std::u16string>{u"Holiday"});
  }
}

std::string Base64Album(std::u16string_view name, std::u16string_view folder,
                        const std::string& rest = "_Qm_Key_RefURLCount=0\n") {
  return "[_Qm_App_" + B64(name) + "_Qm_App_]\n_Qm_Key_AlbumDir=" + B64(folder) + "\n" + rest;
}

TEST_F(AlbumManagerTest, GapsAreSkippedAndTheSaveRenumbersDensely) {
  const std::u16string a = MakeAlbumFolder("a"), c = MakeAlbumFolder("c");
  WriteCatalogue(std::string(kHeader) +
                 "_Qm_Key_AlbumCount=3\n_Qm_Key_B_Flag=1\n"
                 "_Qm_Key_AlbumName_0=" +
                 B64(u"A") +
                 "\n"
                 "_Qm_Key_AlbumName_1=\n"
                 "_Qm_Key_AlbumName_2=" +
                 B64(u"C") + "\n" + Base64Album(u"A", a) + Base64Album(u"C", c));
  auto loaded = LoadCatalogue();
  EXPECT_EQ(Names(loaded->manager), (std::vector<std::u16string>{u"A", u"C"}));
  ASSERT_TRUE(loaded->manager.Save());
  const std::string file = Catalogue();
  EXPECT_NE(file.find("_Qm_Key_AlbumCount=2\n"), std::string::npos);
  EXPECT_NE(file.find("_Qm_Key_AlbumName_1=" + B64(u"C") + "\n"), std::string::npos);
  // Index 2 stays in the file, beyond the count, and is never read again.
  EXPECT_NE(file.find("_Qm_Key_AlbumName_2=" + B64(u"C") + "\n"), std::string::npos);
  EXPECT_EQ(Names(LoadCatalogue()->manager), (std::vector<std::u16string>{u"A", u"C"}));
}

// Missing section, a plain file for a folder, a folder that is gone, a name that decodes to
// nothing, a folder that decodes to nothing: none of them is listed, the others are.
TEST_F(AlbumManagerTest, AlbumsWithoutTheirFolderAreNotListed) {
  const std::u16string kept = MakeAlbumFolder("kept");
  const std::string plainFile = m_home + "/a-file";
  test::WriteFile(plainFile, "x");
  WriteCatalogue(std::string(kHeader) +
                 "_Qm_Key_AlbumCount=6\n_Qm_Key_B_Flag=1\n"
                 "_Qm_Key_AlbumName_0=" +
                 B64(u"NoSection") +
                 "\n"
                 "_Qm_Key_AlbumName_1=" +
                 B64(u"File") +
                 "\n"
                 "_Qm_Key_AlbumName_2=" +
                 B64(u"Gone") +
                 "\n"
                 "_Qm_Key_AlbumName_3=!!!!\n"
                 "_Qm_Key_AlbumName_4=" +
                 B64(u"BadDir") +
                 "\n"
                 "_Qm_Key_AlbumName_5=" +
                 B64(u"Kept") + "\n" + Base64Album(u"File", Utf8ToUtf16(plainFile)) +
                 Base64Album(u"Gone", Utf8ToUtf16(m_home + "/gone")) +
                 "[_Qm_App_!!!!_Qm_App_]\n_Qm_Key_AlbumDir=" + B64(kept) + "\n" + "[_Qm_App_" +
                 B64(u"BadDir") + "_Qm_App_]\n_Qm_Key_AlbumDir=*\n" + Base64Album(u"Kept", kept));
  auto loaded = LoadCatalogue();
  EXPECT_TRUE(loaded->loaded);
  // The name that decodes to nothing keeps its key's text, and its folder is there.
  EXPECT_EQ(Names(loaded->manager), (std::vector<std::u16string>{u"!!!!", u"Kept"}));
  ASSERT_TRUE(loaded->manager.Save());
  const std::string saved = Catalogue();
  for (const char16_t* name : {u"NoSection", u"File", u"Gone", u"BadDir"}) {
    EXPECT_NE(saved.find("=" + B64(name) + "\n"), std::string::npos) << "kept: " << Narrow(name);
  }
}

// An unplugged disk or a renamed folder: the album is not listed while its folder is missing,
// but no save erases it, and it is back when its folder is.
TEST_F(AlbumManagerTest, AnAlbumWhoseFolderIsMissingStaysInTheFileThroughSaves) {
  std::vector<std::u16string> folders;
  {
    auto first = LoadCatalogue();
    for (const char16_t* name : {u"one", u"two", u"three"}) {
      folders.push_back(MakeAlbumFolder(Narrow(name)));
      first->manager.Add(MakeAlbum(name, folders.back(), {u"http://a/" + std::u16string(name)}));
    }
    ASSERT_TRUE(first->manager.Save());
  }
  const std::string before = Catalogue();
  std::filesystem::rename(Narrow(folders[1]), Narrow(folders[1]) + "-away");
  for (int save = 0; save < 2; ++save) {
    auto again = LoadCatalogue();
    EXPECT_EQ(Names(again->manager), (std::vector<std::u16string>{u"one", u"three"}));
    ASSERT_EQ(again->manager.AbsentAlbums().size(), 1u);
    EXPECT_EQ(again->manager.AbsentAlbums()[0].Name, u"two");
    EXPECT_EQ(again->manager.FindByAddress(u"http://a/two"), nullptr);
    ASSERT_TRUE(again->manager.Save());
    EXPECT_EQ(Catalogue(), before) << "save " << save;
  }
  std::filesystem::rename(Narrow(folders[1]) + "-away", Narrow(folders[1]));
  EXPECT_EQ(Names(LoadCatalogue()->manager),
            (std::vector<std::u16string>{u"one", u"two", u"three"}));
}

// The window keeps the catalogue it loaded at its start while fenk-cli adds albums: a save by
// either keeps what the other wrote, and takes in the albums it did not know.
TEST_F(AlbumManagerTest, ASaveKeepsWhatAnotherProcessWroteSinceTheLoad) {
  auto window = LoadCatalogue();
  window->manager.Add(MakeAlbum(u"mine", MakeAlbumFolder("mine")));
  ASSERT_TRUE(window->manager.Save());
  {
    auto cli = LoadCatalogue();
    cli->manager.RecordDownload(MakeAlbum(u"theirs", MakeAlbumFolder("theirs"), {u"http://t/1"}));
    cli->settings.ParallelDownloads = 9;
    ASSERT_TRUE(cli->manager.Save());
  }
  // The window downloads its album again, with a page more, and goes.
  window->manager.RecordDownload(
      MakeAlbum(u"MINE", MakeAlbumFolder("mine"), {u"http://m/1", u"http://m/2"}));
  window->manager.RecordDownload(MakeAlbum(u"mine", MakeAlbumFolder("mine"), {u"http://m/2"}));
  EXPECT_EQ(Names(window->manager), (std::vector<std::u16string>{u"mine", u"theirs"}));
  ASSERT_TRUE(window->manager.Save());

  const auto stored = LoadCatalogue();
  EXPECT_EQ(Names(stored->manager), (std::vector<std::u16string>{u"mine", u"theirs"}));
  EXPECT_EQ(stored->manager.Albums()[0]->RefURLs,
            (std::vector<std::u16string>{u"http://m/1", u"http://m/2"}));
  EXPECT_EQ(stored->settings.ParallelDownloads, 9) << "the window did not change its settings";
}

// Both processes loaded album X; fenk-cli downloads X again, finds a new page and saves; the
// window then records another album: X keeps the new page, as the window never changed X.
TEST_F(AlbumManagerTest, AnAlbumBothLoadedKeepsThePagesTheOtherProcessSavedSince) {
  const std::u16string folder = MakeAlbumFolder("x");
  {
    auto first = LoadCatalogue();
    first->manager.Add(MakeAlbum(u"X", folder, {u"http://x/1"}));
    ASSERT_TRUE(first->manager.Save());
  }
  auto window = LoadCatalogue();
  {
    auto cli = LoadCatalogue();
    ASSERT_EQ(Names(cli->manager), std::vector<std::u16string>{u"X"});
    cli->manager.RecordDownload(MakeAlbum(u"X", folder, {u"http://x/1", u"http://x/2"}));
  }
  window->manager.RecordDownload(MakeAlbum(u"Y", MakeAlbumFolder("y"), {u"http://y/1"}));

  const auto stored = LoadCatalogue();
  EXPECT_EQ(Names(stored->manager), (std::vector<std::u16string>{u"X", u"Y"}));
  EXPECT_EQ(stored->manager.Albums()[0]->RefURLs,
            (std::vector<std::u16string>{u"http://x/1", u"http://x/2"}));
}

// The window refreshes its list whenever the program folder changes, its own saves included:
// only a file another process wrote is read again.
TEST_F(AlbumManagerTest, RefreshTakesInWhatAnotherProcessAddedAndNothingElse) {
  auto window = LoadCatalogue();
  window->manager.Add(MakeAlbum(u"mine", MakeAlbumFolder("mine")));
  ASSERT_TRUE(window->manager.Save());
  EXPECT_TRUE(window->manager.Refresh().empty());
  {
    auto cli = LoadCatalogue();
    cli->manager.RecordDownload(MakeAlbum(u"theirs", MakeAlbumFolder("theirs")));
  }
  const std::vector<const AlbumInfo*> joined = window->manager.Refresh();
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0]->Name, u"theirs");
  EXPECT_TRUE(window->manager.Refresh().empty()) << "read once";
  EXPECT_EQ(Names(window->manager), (std::vector<std::u16string>{u"mine", u"theirs"}));
}

// An album taken out of the catalogue leaves the file at the next save, even though another
// process saved the file meanwhile (with the album in it) and a refresh read that file; the
// other process's album stays, and the removed album's folder is not touched.
TEST_F(AlbumManagerTest, ARemovedAlbumLeavesTheFileAndOnlyIt) {
  auto window = LoadCatalogue();
  const std::u16string goneFolder = MakeAlbumFolder("gone");
  window->manager.Add(MakeAlbum(u"gone", goneFolder, {u"http://g/1"}));
  window->manager.Add(MakeAlbum(u"kept", MakeAlbumFolder("kept"), {u"http://k/1"}));
  ASSERT_TRUE(window->manager.Save());

  const AlbumInfo* gone = window->manager.Albums()[0].get();
  EXPECT_FALSE(window->manager.Remove(nullptr));
  AlbumInfo stranger = *gone;
  EXPECT_FALSE(window->manager.Remove(&stranger)) << "not one of the catalogue's";
  ASSERT_TRUE(window->manager.Remove(gone));
  EXPECT_EQ(Names(window->manager), (std::vector<std::u16string>{u"kept"}));
  EXPECT_EQ(window->manager.FindByAddress(u"http://g/1"), nullptr);
  EXPECT_FALSE(window->manager.ContainsName(u"GONE"));
  {
    auto cli = LoadCatalogue();
    cli->manager.RecordDownload(MakeAlbum(u"theirs", MakeAlbumFolder("theirs")));
  }
  window->manager.Refresh();
  EXPECT_EQ(Names(window->manager), (std::vector<std::u16string>{u"kept", u"theirs"}));
  ASSERT_TRUE(window->manager.Save());

  const auto stored = LoadCatalogue();
  EXPECT_EQ(Names(stored->manager), (std::vector<std::u16string>{u"kept", u"theirs"}));
  EXPECT_TRUE(stored->manager.AbsentAlbums().empty());
  EXPECT_TRUE(std::filesystem::is_directory(Utf16ToUtf8(goneFolder)));

  // Downloaded again, it comes back.
  window->manager.RecordDownload(MakeAlbum(u"gone", goneFolder, {u"http://g/1"}));
  EXPECT_EQ(Names(LoadCatalogue()->manager),
            (std::vector<std::u16string>{u"kept", u"theirs", u"gone"}));
}

// Two processes saving at once take turns under the lock: every album of both is kept.
TEST_F(AlbumManagerTest, TwoProcessesAddingAlbumsAtOnceLoseNone) {
  constexpr int kRounds = 25;
  std::vector<pid_t> children;
  for (const char* tag : {"left", "right"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ProgramSettings settings;
      CAlbumManager manager(settings);
      manager.Load();
      for (int i = 0; i < kRounds; ++i) {
        const std::string name = std::string(tag) + "-" + std::to_string(i);
        if (manager.RecordDownload(MakeAlbum(Utf8ToUtf16(name), MakeAlbumFolder(name))) ==
            nullptr) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto stored = LoadCatalogue();
  EXPECT_EQ(stored->manager.Albums().size(), 2u * kRounds);
  for (const char* tag : {"left", "right"}) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string name = std::string(tag) + "-" + std::to_string(i);
      EXPECT_TRUE(stored->manager.ContainsName(Utf8ToUtf16(name).c_str())) << name;
    }
  }
}

// A process killed in the middle of a save leaves the old catalogue and its temporary file; the
// next load keeps the one and removes the other, but not the temporary file of a save under way.
TEST_F(AlbumManagerTest, ALoadRemovesTheTemporaryFileOfASaveCutShort) {
  {
    auto first = LoadCatalogue();
    first->manager.Add(MakeAlbum(u"kept", MakeAlbumFolder("kept")));
    ASSERT_TRUE(first->manager.Save());
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ProgramSettings settings;
    CAlbumManager manager(settings);
    manager.Load();
    manager.Add(MakeAlbum(u"lost", MakeAlbumFolder("lost")));
    SetAtomicWriteHookForTesting([](const std::string&) -> bool { ::_exit(0); });
    manager.Save();
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "killed mid-save";
  std::string leftOver;
  for (const auto& entry : std::filesystem::directory_iterator(m_home)) {
    if (entry.path().filename().string().starts_with("Fenk.album.tmp-" + std::to_string(child))) {
      leftOver = entry.path().string();
    }
  }
  ASSERT_FALSE(leftOver.empty()) << "the save was cut short after writing its temporary file";
  const std::string underWay = CataloguePath() + ".tmp-" + std::to_string(::getpid()) + "-99";
  test::WriteFile(underWay, "being written");

  const auto loaded = LoadCatalogue();
  EXPECT_EQ(Names(loaded->manager), std::vector<std::u16string>{u"kept"});
  EXPECT_FALSE(std::filesystem::exists(leftOver));
  EXPECT_TRUE(std::filesystem::exists(underWay));
}

TEST_F(AlbumManagerTest, ReferenceAddressesAreCompactedAndBadCountsReadAsNone) {
  const std::u16string folder = MakeAlbumFolder("refs");
  const struct {
    std::string rest;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"_Qm_Key_RefURLCount=4\n_Qm_Key_RefURL_0=u0\n_Qm_Key_RefURL_1=\n"
       "_Qm_Key_RefURL_3=u3\n_Qm_Key_RefURL_4=beyond\n",
       {u"u0", u"u3"}},
      {"_Qm_Key_RefURLCount=-1\n_Qm_Key_RefURL_0=u0\n", {}},
      {"_Qm_Key_RefURLCount=many\n_Qm_Key_RefURL_0=u0\n", {}},
      {"_Qm_Key_RefURL_0=u0\n", {}},
      {"_Qm_Key_RefURLCount=2147483647\n_Qm_Key_RefURL_1=u1\n", {u"u1"}},
  };
  for (const auto& c : cases) {
    WriteCatalogue(std::string(kHeader) + "_Qm_Key_AlbumCount=1\n_Qm_Key_B_Flag=1\n" +
                   "_Qm_Key_AlbumName_0=" + B64(u"R") + "\n" + Base64Album(u"R", folder, c.rest));
    auto loaded = LoadCatalogue();
    ASSERT_EQ(loaded->manager.Albums().size(), 1u) << c.rest;
    EXPECT_EQ(loaded->manager.Albums()[0]->RefURLs, c.expected) << c.rest;
  }
}

TEST_F(AlbumManagerTest, TwoKeysWithOneNameShareOneSection) {
  const std::u16string folder = MakeAlbumFolder("same");
  WriteCatalogue(std::string(kHeader) + "_Qm_Key_AlbumCount=2\n_Qm_Key_B_Flag=1\n" +
                 "_Qm_Key_AlbumName_0=" + B64(u"Same") + "\n" +
                 "_Qm_Key_AlbumName_1=" + B64(u"Same") + "\n" +
                 Base64Album(u"Same", folder, "_Qm_Key_RefURLCount=1\n_Qm_Key_RefURL_0=u\n"));
  auto loaded = LoadCatalogue();
  ASSERT_EQ(Names(loaded->manager), (std::vector<std::u16string>{u"Same", u"Same"}));
  EXPECT_NE(loaded->manager.Albums()[0].get(), loaded->manager.Albums()[1].get());
  EXPECT_EQ(loaded->manager.Albums()[1]->Folder, folder);
  EXPECT_EQ(loaded->manager.FindByAddress(u"u"), loaded->manager.Albums()[0].get());
}

// The Windows program never writes a negative count; we read it as no albums. A count far
// beyond the keys present reads only the keys there are, not billions of missing ones.
// A count that does not fit (negative, past 32 bits, no number) reads as the albums present,
// and the next save writes the true count; a count of 0 still leaves keys beyond it alone.
TEST_F(AlbumManagerTest, AnAlbumCountThatDoesNotFitReadsAsTheAlbumsPresent) {
  const std::u16string folder = MakeAlbumFolder("x");
  for (const auto& [count, expected] :
       std::vector<std::pair<std::string, size_t>>{{"-1", 1},
                                                   {"-2147483648", 1},
                                                   {"2147483648", 1},
                                                   {"4294967295", 1},
                                                   {"2147483647", 1},
                                                   {"junk", 1},
                                                   {"", 1},
                                                   {"1", 1},
                                                   {"0", 0}}) {
    WriteCatalogue(std::string(kHeader) + "_Qm_Key_AlbumCount=" + count + "\n" +
                   "_Qm_Key_B_Flag=1\n_Qm_Key_AlbumName_0=" + B64(u"X") + "\n" +
                   Base64Album(u"X", folder));
    auto loaded = LoadCatalogue();
    EXPECT_TRUE(loaded->loaded);
    EXPECT_EQ(loaded->manager.Albums().size(), expected) << count;
    loaded->manager.Add(MakeAlbum(u"New", MakeAlbumFolder("new")));
    ASSERT_TRUE(loaded->manager.Save());
    EXPECT_NE(Catalogue().find("_Qm_Key_AlbumCount=" + std::to_string(expected + 1) + "\n"),
              std::string::npos)
        << count;
  }
}

// A name whose Base64 decodes to nothing usable (no bytes, a leading NUL) keeps its key's text:
// the album stays, through saves.
TEST_F(AlbumManagerTest, ANameThatDecodesToNothingKeepsItsKeyText) {
  const std::u16string folder = MakeAlbumFolder("nul");
  const std::string nul = B64(std::u16string(u"\0\0abc", 5));
  WriteCatalogue(std::string(kHeader) + "_Qm_Key_AlbumCount=2\n_Qm_Key_B_Flag=1\n" +
                 "_Qm_Key_AlbumName_0=" + nul + "\n_Qm_Key_AlbumName_1=!!!!\n" + "[_Qm_App_" + nul +
                 "_Qm_App_]\n_Qm_Key_AlbumDir=" + B64(folder) + "\n" +
                 "[_Qm_App_!!!!_Qm_App_]\n_Qm_Key_AlbumDir=" + B64(folder) + "\n");
  for (int save = 0; save < 2; ++save) {
    auto loaded = LoadCatalogue();
    EXPECT_EQ(Names(loaded->manager), (std::vector<std::u16string>{Utf8ToUtf16(nul), u"!!!!"}));
    ASSERT_TRUE(loaded->manager.Save());
  }
}

// Found by fuzzing: one key with an index near the count made Load visit every index below it,
// two billion look-ups for one line of a damaged file. Only the keys present are read now.
TEST_F(AlbumManagerTest, AKeyWithAHugeIndexIsReadWithoutVisitingTheIndicesBelowIt) {
  const std::u16string folder = MakeAlbumFolder("far");
  WriteCatalogue(std::string(kHeader) + "_Qm_Key_AlbumCount=2147483647\n_Qm_Key_B_Flag=1\n" +
                 "_Qm_Key_AlbumName_2147483000=" + B64(u"Far") + "\n" +
                 Base64Album(u"Far", folder,
                             "_Qm_Key_RefURLCount=2147483647\n"
                             "_Qm_Key_RefURL_2147483646=u2\n_Qm_Key_RefURL_7=u1\n"));
  auto loaded = LoadCatalogue();
  ASSERT_EQ(Names(loaded->manager), std::vector<std::u16string>{u"Far"});
  EXPECT_EQ(loaded->manager.Albums()[0]->RefURLs, (std::vector<std::u16string>{u"u1", u"u2"}));
}

TEST_F(AlbumManagerTest, FindByAddressAndContainsNameFoldOnlyAsciiLetters) {
  ProgramSettings settings;
  CAlbumManager manager(settings);
  manager.Add(MakeAlbum(u"Trip Ä", u"/f1", {u"https://www.douban.com/photos/album/1/"}));
  manager.Add(
      MakeAlbum(u"Other", u"/f2", {u"https://x/Ä/", u"https://www.douban.com/photos/album/1/"}));
  const AlbumInfo* first = manager.Albums()[0].get();
  const AlbumInfo* second = manager.Albums()[1].get();
  const struct {
    const char16_t* address;
    const AlbumInfo* expected;
  } finds[] = {
      {u"https://www.douban.com/photos/album/1/", first},
      {u"HTTPS://WWW.DOUBAN.COM/PHOTOS/ALBUM/1/", first},
      {u"https://www.douban.com/photos/album/1", nullptr},
      {u"https://x/Ä/", second},
      {u"HTTPS://X/ä/", nullptr},
      {u"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : finds) {
    EXPECT_EQ(manager.FindByAddress(c.address), c.expected);
  }
  const struct {
    const char16_t* name;
    bool expected;
  } names[] = {{u"Trip Ä", true}, {u"tRIP Ä", true}, {u"Trip ä", false},
               {u"Trip", false},  {u"other", true},  {nullptr, false}};
  for (const auto& c : names) {
    EXPECT_EQ(manager.ContainsName(c.name), c.expected);
  }
}

TEST_F(AlbumManagerTest, RecordsKeepTheirAddressesWhileAlbumsAreAdded) {
  ProgramSettings settings;
  CAlbumManager manager(settings);
  manager.Add(MakeAlbum(u"first", u"/f"));
  const AlbumInfo* first = manager.Albums()[0].get();
  for (int i = 0; i < 1000; ++i) {
    manager.Add(MakeAlbum(u"n", u"/f"));
  }
  manager.Add(nullptr);
  EXPECT_EQ(manager.Albums().size(), 1001u);
  EXPECT_EQ(manager.Albums()[0].get(), first);
  EXPECT_EQ(first->Name, u"first");
}

TEST_F(AlbumManagerTest, ADownloadJoinsOnlyWithANewNameAndEveryDownloadSaves) {
  ProgramSettings settings;
  CAlbumManager manager(settings);
  manager.Load();
  const std::u16string folder = MakeAlbumFolder("trip");
  manager.Add(MakeAlbum(u"Trip", folder, {u"https://www.douban.com/photos/album/1/"}));
  const struct {
    const char16_t* name;  // null: no record at all
    bool joins;
  } cases[] = {{u"Zoo", true}, {u"tRIP", false}, {u"", false}, {nullptr, false}};
  size_t expected = 1;
  for (const auto& c : cases) {
    ::unlink(CataloguePath().c_str());
    std::unique_ptr<AlbumInfo> record;
    if (c.name != nullptr) {
      record = MakeAlbum(c.name, folder, {u"https://www.douban.com/photos/album/2/"});
    }
    const AlbumInfo* raw = record.get();
    const AlbumInfo* joined = manager.RecordDownload(std::move(record));
    expected += c.joins ? 1 : 0;
    EXPECT_EQ(joined, c.joins ? raw : nullptr) << Narrow(c.name ? c.name : u"(none)");
    ASSERT_EQ(manager.Albums().size(), expected);
    EXPECT_EQ(manager.Albums().back().get() == raw, c.joins);
    EXPECT_NE(Catalogue(), "") << "saved also when nothing joined";
  }
  const auto loaded = LoadCatalogue();
  ASSERT_EQ(loaded->manager.Albums().size(), 2u);
  EXPECT_EQ(loaded->manager.Albums()[1]->Name, u"Zoo");
}

}  // namespace
}  // namespace fenk

namespace fenk {
namespace {

// Which file the catalogue's path names, and as written when: every save puts a new file there.
std::tuple<ino_t, int64_t, int64_t> FileStampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {};
  }
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_size};
}

// Checking every album of a large catalogue for new photos records each one again: only an
// album that changed (a new page, another folder) costs a save; the file is written again when
// it went missing, and a save that failed is tried again by the next album.
TEST_F(AlbumManagerTest, RecordingAnAlbumAgainSavesOnlyWhatChanged) {
  const std::u16string folder = MakeAlbumFolder("trip");
  const std::u16string moved = MakeAlbumFolder("trip moved");
  LoadCatalogue()->manager.RecordDownload(MakeAlbum(u"trip", folder, {u"http://a/1/"}));
  const auto loaded = LoadCatalogue();
  CAlbumManager& manager = loaded->manager;
  const auto unchanged = FileStampOf(CataloguePath());

  EXPECT_EQ(manager.RecordDownload(MakeAlbum(u"trip", folder, {u"http://a/1/"})), nullptr);
  EXPECT_EQ(FileStampOf(CataloguePath()), unchanged);
  EXPECT_FALSE(manager.LastSaveFailure());

  const struct {
    const char* what;
    std::u16string folder;
    std::u16string page;
  } changes[] = {{"a new page", folder, u"http://a/1/?start=18"}, {"another folder", moved, u""}};
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    const auto before = FileStampOf(CataloguePath());
    std::vector<std::u16string> pages{u"http://a/1/"};
    if (!change.page.empty()) {
      pages.push_back(change.page);
    }
    manager.RecordDownload(MakeAlbum(u"TRIP", change.folder, pages));
    EXPECT_NE(FileStampOf(CataloguePath()), before);
    const auto reread = LoadCatalogue();
    ASSERT_EQ(reread->manager.Albums().size(), 1u);
    EXPECT_EQ(reread->manager.Albums()[0]->Folder, change.folder);
    EXPECT_EQ(reread->manager.Albums()[0]->RefURLs.back(),
              change.page.empty() ? u"http://a/1/?start=18" : change.page);
  }

  // A save that failed is tried again by the next album, changed or not.
  SetAtomicWriteHookForTesting([](const std::string&) { return false; });
  manager.RecordDownload(MakeAlbum(u"trip", moved, {u"http://a/1/?start=36"}));
  EXPECT_TRUE(manager.LastSaveFailure());
  SetAtomicWriteHookForTesting({});
  manager.RecordDownload(MakeAlbum(u"trip", moved, {u"http://a/1/"}));
  EXPECT_FALSE(manager.LastSaveFailure());
  EXPECT_EQ(LoadCatalogue()->manager.Albums()[0]->RefURLs.back(), u"http://a/1/?start=36");

  std::filesystem::remove(CataloguePath());
  manager.RecordDownload(MakeAlbum(u"trip", moved, {u"http://a/1/"}));
  ASSERT_TRUE(std::filesystem::exists(CataloguePath()));
  EXPECT_EQ(LoadCatalogue()->manager.Albums().size(), 1u);
}

}  // namespace
}  // namespace fenk
