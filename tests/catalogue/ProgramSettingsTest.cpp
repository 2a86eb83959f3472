/*
 * Checks how the settings record travels to and from the catalogue file. Most tests write the file
 * as raw text, load it into a fresh record, compare the fields, then save and look at the raw
 * lines, so reading and writing are checked apart from each other. Where a value must survive a
 * round trip, a second LoadCatalogue reads it into a new record. Saves through one manager build
 * on each other within a test, so the order of the steps matters there.
 */
#include "catalogue/ProgramSettings.h"

#include <gtest/gtest.h>

#include "catalogue/Base64.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace fenk {
namespace {

using test::CatalogueFixture;

std::string B64(std::u16string_view text) { return Utf16ToUtf8(EncodeStoredText(text)); }

// The value of `key` in the written catalogue, as the line holds it.
std::string LineValue(const std::string& file, const std::string& key) {
  // The newline in front ties the match to the start of a line, so a key that merely ends in the
  // same text is not taken. Sections are ignored: the first line with this key in the whole file
  // wins.
  const size_t start = file.find("\n" + key + "=");
  if (start == std::string::npos) {
    return "<missing>";
  }
  // The 2 covers the newline and the equals sign: for the 10 characters of _Qm_Key_IP the value
  // starts 12 after the match. With no newline after the value, the length becomes huge and substr
  // stops at the end of the file.
  const size_t value = start + key.size() + 2;
  return file.substr(value, file.find('\n', value) - value);
}

TEST(ProgramSettingsTest, ProxyServerTextFromAddressAndPort) {
  // The top byte of the address is the first number: 0xC0A80101 splits into C0, A8, 01, 01, giving
  // 192.168.1.1. Port 0 means no port and drops the colon too, while address 0 is still written
  // out.
  const struct {
    uint32_t address;
    uint16_t port;
    std::u16string_view text;
  } cases[] = {
      {0xC0A80101, 8080, u"192.168.1.1:8080"},
      {0x0A000001, 0, u"10.0.0.1"},
      {0, 0, u"0.0.0.0"},
      {0, 3128, u"0.0.0.0:3128"},
      {0xFFFFFFFF, 65535, u"255.255.255.255:65535"},
  };
  for (const auto& c : cases) {
    ProgramSettings settings;
    // The port comes first. Swapped arguments would still compile, as both are unsigned integers.
    settings.SetProxyServer(c.port, c.address);
    EXPECT_EQ(settings.ProxyServer, c.text);
    EXPECT_EQ(settings.ProxyAddress, c.address);
    EXPECT_EQ(settings.ProxyPort, c.port);
  }
}

class ProgramSettingsFileTest : public CatalogueFixture {
 protected:
  // The values go in as raw text, so a case can hold what a save would not write, such as a port
  // of 70000 or letters.
  void WriteProxy(const std::string& flag, const std::string& ip, const std::string& port) {
    WriteCatalogue(
        "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_AlbumCount=0\n_Qm_Key_B_Flag=1\n"
        "[_Qm_App_Prxy]\n_Qm_Key_Flag=" +
        flag + "\n_Qm_Key_IP=" + ip + "\n_Qm_Key_PORT=" + port +
        "\n_Qm_Key_User=u\n_Qm_Key_Pass=\n");
  }
};

TEST_F(ProgramSettingsFileTest, ProxyValuesReadAndWriteBack) {
  // Numbers are brought into range on reading and written back in that form. A port keeps its low
  // 16 bits: 70000 - 65536 = 4464. An address is written as a signed 32-bit number, so 3232235777
  // becomes 3232235777 - 4294967296 = -1062731519, and both spellings read as 192.168.1.1. Text
  // that is no number reads as 0. Flag 2 counts as on and is written as 1, while -1 counts as off
  // and is written as 0.
  const struct {
    std::string flag, ip, port;
    bool enabled;
    std::u16string_view server;
    std::string flagWritten, ipWritten, portWritten;
  } cases[] = {
      {"1", "-1062731519", "8080", true, u"192.168.1.1:8080", "1", "-1062731519", "8080"},
      {"1", "167772161", "0", true, u"10.0.0.1", "1", "167772161", "0"},
      {"1", "167772161", "70000", true, u"10.0.0.1:4464", "1", "167772161", "4464"},
      {"2", "0", "0", true, u"0.0.0.0", "1", "0", "0"},
      {"-1", "x", "y", false, u"0.0.0.0", "0", "0", "0"},
      {"0", "3232235777", "80", false, u"192.168.1.1:80", "0", "-1062731519", "80"},
  };
  for (const auto& c : cases) {
    WriteProxy(c.flag, c.ip, c.port);
    auto loaded = LoadCatalogue();
    ASSERT_TRUE(loaded->loaded);
    EXPECT_EQ(loaded->settings.ProxyEnabled, c.enabled) << c.flag;
    EXPECT_EQ(loaded->settings.ProxyServer, c.server) << c.ip << ":" << c.port;
    ASSERT_TRUE(loaded->manager.Save());
    const std::string file = Catalogue();
    EXPECT_EQ(LineValue(file, "_Qm_Key_Flag"), c.flagWritten);
    EXPECT_EQ(LineValue(file, "_Qm_Key_IP"), c.ipWritten);
    EXPECT_EQ(LineValue(file, "_Qm_Key_PORT"), c.portWritten);
  }
}

TEST_F(ProgramSettingsFileTest, DisablingTheProxyKeepsItsOtherValues) {
  auto loaded = LoadCatalogue();
  loaded->settings.ProxyEnabled = true;
  loaded->settings.SetProxyServer(3128, 0x7F000001);
  loaded->settings.ProxyUser = u"user";
  loaded->settings.ProxyPassword = u"pw";
  ASSERT_TRUE(loaded->manager.Save());
  loaded->settings.ProxyEnabled = false;
  ASSERT_TRUE(loaded->manager.Save());
  const std::string file = Catalogue();
  EXPECT_EQ(LineValue(file, "_Qm_Key_Flag"), "0");
  EXPECT_EQ(LineValue(file, "_Qm_Key_IP"), "2130706433");
  EXPECT_EQ(LineValue(file, "_Qm_Key_PORT"), "3128");
  EXPECT_EQ(LineValue(file, "_Qm_Key_User"), "user");
  // The password is checked only through a reload, since the file does not hold it in readable
  // form.
  const auto again = LoadCatalogue();
  EXPECT_FALSE(again->settings.ProxyEnabled);
  EXPECT_EQ(again->settings.ProxyServer, u"127.0.0.1:3128");
  EXPECT_EQ(again->settings.ProxyUser, u"user");
  EXPECT_EQ(again->settings.ProxyPassword, u"pw");
}

// Empty user and password values leave what the record held; without a file everything but
// the storage folder keeps its value.
TEST_F(ProgramSettingsFileTest, EmptyValuesAndNoFileLeaveTheRecordAsItWas) {
  // Built by hand instead of with LoadCatalogue, because the record must hold values before the
  // load to show which ones it leaves alone.
  ProgramSettings settings;
  settings.ProxyUser = u"before";
  settings.ProxyPassword = u"before-pw";
  settings.ProxyEnabled = true;
  CAlbumManager manager(settings);
  EXPECT_FALSE(manager.Load());
  EXPECT_EQ(settings.StorageFolder, Utf8ToUtf16(m_home));
  EXPECT_TRUE(settings.ProxyEnabled);
  WriteCatalogue(
      "[_Qm_App_Default__I_am_Qm__Fenk]\n[_Qm_App_Prxy]\n_Qm_Key_User=\n_Qm_Key_Pass=\n");
  // Loads into the same record as the first manager, so the values from before are still there to
  // be kept or replaced. The proxy flag differs from the user and password: its key is absent
  // here, and that reads as off.
  CAlbumManager second(settings);
  EXPECT_TRUE(second.Load());
  EXPECT_EQ(settings.ProxyUser, u"before");
  EXPECT_EQ(settings.ProxyPassword, u"before-pw");
  EXPECT_FALSE(settings.ProxyEnabled);
}

TEST_F(ProgramSettingsFileTest, AStorageFolderThatIsGoneFallsBackToTheProgramFolder) {
  const std::string kept = m_home + "/kept";
  std::filesystem::create_directories(kept);
  const std::string plainFile = m_home + "/plain-file";
  test::WriteFile(plainFile, "x");
  const std::u16string home = Utf8ToUtf16(m_home);
  // A flag of 1 means the folder is stored in Base64, 0 that it is stored as plain text. "AAA="
  // decodes to two zero bytes, a single UTF-16 unit of 0, so a check for decoded bytes alone would
  // accept it as a folder.
  const struct {
    std::string flag, stored;
    std::u16string expected;
  } cases[] = {
      {"1", B64(Utf8ToUtf16(kept)), Utf8ToUtf16(kept)},
      {"1", B64(Utf8ToUtf16(plainFile)), Utf8ToUtf16(plainFile)},  // any entry will do
      {"1", B64(Utf8ToUtf16(m_home + "/deleted")), home},
      {"1", "", home},
      {"1", "!!", home},
      {"1", "AAA=", home},  // bytes, but an empty text
      {"0", kept, Utf8ToUtf16(kept)},
      {"0", m_home + "/deleted", home},
      {"0", "", home},
  };
  for (const auto& c : cases) {
    const std::string content = "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_B_Flag=" + c.flag +
                                "\n_Qm_Key_AlbumBaseDir=" + c.stored + "\n";
    WriteCatalogue(content);
    auto loaded = LoadCatalogue();
    EXPECT_EQ(loaded->settings.StorageFolder, c.expected) << c.flag << " " << c.stored;
    // Compares the whole file, so a load that wrote the fallback folder back would fail here. A
    // folder that is only absent for a while is thus not forgotten by starting the program.
    EXPECT_EQ(Catalogue(), content);  // the file keeps the old value until the next save
  }
}

TEST_F(ProgramSettingsFileTest, AnEmptyStorageFolderIsNotWrittenInBase64Mode) {
  ProgramSettings settings;
  // Nothing is loaded before the save, because a load would fill in the fallback folder and the
  // storage folder would no longer be empty.
  CAlbumManager manager(settings);
  ASSERT_TRUE(manager.Save());
  EXPECT_EQ(LineValue(Catalogue(), "_Qm_Key_AlbumBaseDir"), "<missing>");
  manager.SetBase64Mode(false);
  ASSERT_TRUE(manager.Save());
  // An empty result means the key is there without a value, which LineValue keeps apart from
  // "<missing>".
  EXPECT_EQ(LineValue(Catalogue(), "_Qm_Key_AlbumBaseDir"), "");
}

// The parallel downloads live in a section of their own: older files read the default, values
// out of range are brought into 1..16, and a file that never had the section keeps its bytes
// while the value stays the default.
TEST_F(ProgramSettingsFileTest, ParallelDownloadsReadClampedAndWrittenOnlyWhenNeeded) {
  const std::string older =
      "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_AlbumCount=0\n_Qm_Key_B_Flag=1\n";
  // An empty value is not the same as 0: it reads as the default 4, while 0 is a number below the
  // range and becomes 1. Section and key match in either case, and spaces around the equals sign
  // are ignored.
  const struct {
    std::string section;
    int read;
  } cases[] = {
      {"", 4},
      {"[_Qm_App_Fenk]\n_Qm_Key_Parallel=8\n", 8},
      {"[_qm_app_fenk]\n_qm_key_parallel = 16\n", 16},
      {"[_Qm_App_Fenk]\n_Qm_Key_Parallel=0\n", 1},
      {"[_Qm_App_Fenk]\n_Qm_Key_Parallel=-3\n", 1},
      {"[_Qm_App_Fenk]\n_Qm_Key_Parallel=99\n", 16},
      {"[_Qm_App_Fenk]\n_Qm_Key_Parallel=\n", 4},
      {"[_Qm_App_Fenk]\n_Qm_Key_Parallel=4294967297\n", 1},  // kept modulo 2^32, as ints are
  };
  for (const auto& c : cases) {
    WriteCatalogue(older + c.section);
    auto loaded = LoadCatalogue();
    EXPECT_EQ(loaded->settings.ParallelDownloads, c.read) << c.section;
  }

  WriteCatalogue(older);
  auto loaded = LoadCatalogue();
  ASSERT_TRUE(loaded->manager.Save());
  EXPECT_EQ(Catalogue().find("_Qm_App_Fenk"), std::string::npos);
  // The limit holds on the way out as well: 40 set in the record reaches the file as 16.
  loaded->settings.ParallelDownloads = 40;
  ASSERT_TRUE(loaded->manager.Save());
  EXPECT_EQ(LineValue(Catalogue(), "_Qm_Key_Parallel"), "16");
  // LineValue does not look at sections, so this search proves that the value stands directly
  // under its own section header.
  EXPECT_NE(Catalogue().find("\n[_Qm_App_Fenk]\n_Qm_Key_Parallel=16\n"), std::string::npos);
  // Back to the default: the section is there now, so the value is written.
  loaded->settings.ParallelDownloads = 4;
  ASSERT_TRUE(loaded->manager.Save());
  EXPECT_EQ(LineValue(Catalogue(), "_Qm_Key_Parallel"), "4");
  EXPECT_EQ(LoadCatalogue()->settings.ParallelDownloads, 4);
}

// The original size, the cookies file and the user agent: written once set, read back as set, and
// absent from the files of users who never set them.
TEST_F(ProgramSettingsFileTest, SiteAccessSettingsAreWrittenOnlyOnceSet) {
  WriteCatalogue("[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_AlbumCount=0\n_Qm_Key_B_Flag=1\n");
  auto loaded = LoadCatalogue();
  EXPECT_FALSE(loaded->settings.RawPhotos);
  ASSERT_TRUE(loaded->manager.Save());
  // Checks for the section as a whole, so a single default value written by mistake would show up
  // here.
  EXPECT_EQ(Catalogue().find("_Qm_App_Fenk"), std::string::npos);

  loaded->settings.RawPhotos = true;
  loaded->settings.CookieFile = u"/home/u/文件/cookies.txt";
  loaded->settings.UserAgent = u"Agent/1";
  ASSERT_TRUE(loaded->manager.Save());
  // A new record starts from the defaults, so the values compared below can only have come from
  // the file.
  auto again = LoadCatalogue();
  EXPECT_TRUE(again->settings.RawPhotos);
  EXPECT_EQ(again->settings.CookieFile, u"/home/u/文件/cookies.txt");
  EXPECT_EQ(again->settings.UserAgent, u"Agent/1");

  // Cleared: the keys stay, empty (and 0), so the old values do not come back.
  again->settings.RawPhotos = false;
  again->settings.CookieFile.clear();
  again->settings.UserAgent.clear();
  // This manager loaded the values from the file and now clears them. Dropping the empty keys from
  // what is written, instead of overwriting them, could leave the old lines in place.
  ASSERT_TRUE(again->manager.Save());
  EXPECT_EQ(LineValue(Catalogue(), "_Qm_Key_RawPhotos"), "0");
  auto cleared = LoadCatalogue();
  EXPECT_FALSE(cleared->settings.RawPhotos);
  EXPECT_EQ(cleared->settings.CookieFile, u"");
  EXPECT_EQ(cleared->settings.UserAgent, u"");
}

}  // namespace
}  // namespace fenk
