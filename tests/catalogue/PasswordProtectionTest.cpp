#include "catalogue/PasswordProtection.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/Base64.h"
#include "platform/SecretMemory.h"
#include "platform/Trace.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace fenk {
namespace {

using test::CatalogueFixture;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string PassValue(const std::string& file) {
  const std::string key = "\n_Qm_Key_Pass=";
  const size_t start = file.find(key) + key.size();
  return file.substr(start, file.find('\n', start) - start);
}

// Each test has a data folder of its own, so each starts without a key.
class PasswordProtectionTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    m_savedData = std::getenv("XDG_DATA_HOME");
    m_data = test::MakeTempDir("data") + "/share";
    ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("XDG_DATA_HOME", m_savedData.c_str(), 1);
    CatalogueFixture::TearDown();
  }
  std::string KeyPath() const { return m_data + "/fenk/proxy-password.key"; }
  std::string m_data;
  std::string m_savedData;
};

TEST_F(PasswordProtectionTest, TheKeyIsMadeOnFirstUseForThisUserOnly) {
  EXPECT_EQ(PasswordKeyPath(), KeyPath());
  EXPECT_EQ(UnprotectPassword(u"c2VjcmV0c2VjcmV0c2VjcmV0c2VjcmV0c2VjcmV0c2VjcmV0"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(KeyPath()));  // reading never makes a key
  const std::optional<std::u16string> sealed = ProtectPassword(u"pässwörd 😀");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(std::filesystem::file_size(KeyPath()), 32u);
  EXPECT_EQ(ModeOf(KeyPath()), 0600u);
  EXPECT_EQ(ModeOf(m_data + "/fenk"), 0700u);
  EXPECT_EQ(UnprotectPassword(*sealed), u"pässwörd 😀");
  // A fresh nonce each time; both decrypt. 24 nonce + 16 tag + 2 per unit, in Base64.
  const std::optional<std::u16string> again = ProtectPassword(u"pässwörd 😀");
  EXPECT_NE(again, sealed);
  EXPECT_EQ(UnprotectPassword(*again), u"pässwörd 😀");
  EXPECT_EQ(sealed->size(), (24u + 16u + 22u + 2u) / 3u * 4u);
}

TEST_F(PasswordProtectionTest, ValuesThatDoNotDecryptAreRefused) {
  const std::u16string sealed = *ProtectPassword(u"pw");
  std::u16string tampered = sealed;
  tampered[10] = tampered[10] == u'A' ? u'B' : u'A';
  EXPECT_EQ(UnprotectPassword(tampered), std::nullopt);
  EXPECT_EQ(UnprotectPassword(u"pw"), std::nullopt);
  EXPECT_EQ(UnprotectPassword(u""), std::nullopt);
  EXPECT_EQ(UnprotectPassword(sealed.substr(0, 20)), std::nullopt);
  // Another user's key, or this one's made again: the old value no longer opens.
  std::filesystem::remove(KeyPath());
  ASSERT_TRUE(ProtectPassword(u"other"));
  EXPECT_EQ(UnprotectPassword(sealed), std::nullopt);
  // A damaged key file is replaced rather than used.
  test::WriteFile(KeyPath(), "short");
  const std::optional<std::u16string> fresh = ProtectPassword(u"pw");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(std::filesystem::file_size(KeyPath()), 32u);
  EXPECT_EQ(UnprotectPassword(*fresh), u"pw");
}

TEST_F(PasswordProtectionTest, WithoutXdgDataHomeTheKeyLivesUnderHome) {
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PasswordKeyPath(),
            std::string(std::getenv("HOME")) + "/.local/share/fenk/proxy-password.key");
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(PasswordKeyPath(),
            std::string(std::getenv("HOME")) + "/.local/share/fenk/proxy-password.key");
}

// A password typed into the file in readable form still works, and the next save protects it.
TEST_F(PasswordProtectionTest, AReadablePasswordIsStoredProtectedAtTheNextSave) {
  WriteCatalogue(
      "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_B_Flag=1\n"
      "[_Qm_App_Prxy]\n_Qm_Key_Flag=1\n_Qm_Key_User=me\n_Qm_Key_Pass=plain secret\n");
  {
    auto loaded = LoadCatalogue();
    EXPECT_EQ(loaded->settings.ProxyPassword, u"plain secret");
    ASSERT_TRUE(loaded->manager.Save());
  }
  const std::string file = Catalogue();
  EXPECT_EQ(file.find("plain secret"), std::string::npos);
  const std::string stored = PassValue(file);
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(Base64Encode(Base64Decode(stored)), stored);  // Base64 text, nothing else
  EXPECT_EQ(LoadCatalogue()->settings.ProxyPassword, u"plain secret");
}

// No key can be made: nothing readable reaches the file, and the record keeps the password.
TEST_F(PasswordProtectionTest, WithoutAKeyThePasswordIsNotStoredAtAll) {
  test::WriteFile(m_data, "a file where the data folder should be");
  auto loaded = LoadCatalogue();
  loaded->settings.ProxyPassword = u"secret";
  ASSERT_TRUE(loaded->manager.Save());
  EXPECT_EQ(PassValue(Catalogue()), "");
  EXPECT_EQ(loaded->settings.ProxyPassword, u"secret");
}

// A password typed into the file by hand is the user's only copy: with no key to protect it, it
// stays as it was typed, and the front ends say so.
TEST_F(PasswordProtectionTest, WithoutAKeyAPasswordTypedIntoTheFileStaysAsItWas) {
  test::WriteFile(m_data, "a file where the data folder should be");
  WriteCatalogue(
      "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_B_Flag=1\n"
      "[_Qm_App_Prxy]\n_Qm_Key_Flag=1\n_Qm_Key_Pass=plain secret\n");
  EXPECT_FALSE(CanProtectPasswords());
  {
    auto loaded = LoadCatalogue();
    EXPECT_TRUE(loaded->settings.PasswordReadInClear);
    loaded->settings.ParallelDownloads = 2;  // a change of its own, so its settings are written
    ASSERT_TRUE(loaded->manager.Save());
  }
  EXPECT_EQ(PassValue(Catalogue()), "plain secret");
  {
    // Typed anew in the program, it is no longer the file's: not stored readable.
    auto loaded = LoadCatalogue();
    ASSERT_EQ(loaded->settings.ProxyPassword, u"plain secret");
    loaded->settings.ProxyPassword = u"another";
    loaded->settings.PasswordReadInClear = false;
    ASSERT_TRUE(loaded->manager.Save());
  }
  EXPECT_EQ(PassValue(Catalogue()), "");

  // Once a key can be made, the password read in clear is protected as any other.
  std::filesystem::remove(m_data);
  EXPECT_TRUE(CanProtectPasswords());
  WriteCatalogue(
      "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_B_Flag=1\n"
      "[_Qm_App_Prxy]\n_Qm_Key_Pass=plain secret\n");
  {
    auto loaded = LoadCatalogue();
    ASSERT_TRUE(loaded->manager.Save());
  }
  EXPECT_EQ(Catalogue().find("plain secret"), std::string::npos);
  EXPECT_FALSE(LoadCatalogue()->settings.PasswordReadInClear);
}

// A run killed while making the key leaves its temporary file in the key's folder, which is not
// the catalogue's here: the next start clears it, but not one of a process that still runs.
TEST_F(PasswordProtectionTest, KeysLeftHalfMadeByEndedRunsAreCleared) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string folder = m_data + "/fenk";
  std::filesystem::create_directories(folder);
  const std::string ended = KeyPath() + ".tmp-" + std::to_string(child) + "-0";
  const std::string running = KeyPath() + ".tmp-" + std::to_string(::getpid()) + "-0";
  const std::string other = folder + "/notes.tmp-" + std::to_string(child);  // not of that form
  for (const std::string& path : {ended, running, other}) {
    test::WriteFile(path, "half a key");
  }
  ASSERT_NE(folder, m_home);
  LoadCatalogue();
  EXPECT_FALSE(std::filesystem::exists(ended));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(PasswordProtectionTest, ThePasswordNeverReachesATraceLine) {
  TraceCapture capture;
  WriteCatalogue(
      "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_AlbumCount=1\n_Qm_Key_AlbumName_0=x\n"
      "[_Qm_App_Prxy]\n_Qm_Key_Pass=hunter2\n");
  auto loaded = LoadCatalogue();
  ASSERT_EQ(loaded->settings.ProxyPassword, u"hunter2");
  ASSERT_TRUE(loaded->manager.Save());
  SetAtomicWriteHookForTesting([](const std::string&) { return false; });
  EXPECT_FALSE(loaded->manager.Save());
  SetAtomicWriteHookForTesting({});
  const std::string sealed = PassValue(Catalogue());
  EXPECT_FALSE(capture.Lines().empty());  // the failed save is traced
  for (const std::string& line : capture.Lines()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find(sealed), std::string::npos) << line;
  }
}

// A run whose key file is missing (another XDG_DATA_HOME) goes without the password and leaves
// it as it is: protecting its cipher text a second time would destroy it.
TEST_F(PasswordProtectionTest, APasswordWhoseKeyIsMissingIsKeptAsItIs) {
  {
    auto first = LoadCatalogue();
    first->settings.ProxyEnabled = true;
    first->settings.ProxyPassword = u"s3cret";
    ASSERT_TRUE(first->manager.Save());
  }
  const std::string sealed = PassValue(Catalogue());
  ASSERT_TRUE(LooksProtected(Utf8ToUtf16(sealed)));
  const std::string elsewhere = test::MakeTempDir("other-data");
  ::setenv("XDG_DATA_HOME", elsewhere.c_str(), 1);
  {
    auto keyless = LoadCatalogue();
    EXPECT_EQ(keyless->settings.ProxyPassword, u"");
    EXPECT_EQ(keyless->settings.UnreadablePassword, Utf8ToUtf16(sealed));
    keyless->settings.ParallelDownloads = 2;  // a change of its own, so its settings are written
    ASSERT_TRUE(keyless->manager.Save());
  }
  EXPECT_EQ(PassValue(Catalogue()), sealed);
  ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
  EXPECT_EQ(LoadCatalogue()->settings.ProxyPassword, u"s3cret");

  // A password typed by hand into the file is readable, not of that form: stored protected.
  EXPECT_FALSE(LooksProtected(u"hunter2"));
  EXPECT_FALSE(LooksProtected(u"c2VjcmV0"));  // Base64, but too short to be sealed
  EXPECT_FALSE(LooksProtected(u""));
}

// A process that holds a readable proxy password is kept out of core dumps from the moment it
// reads one; a catalogue without one, or with one this user's key cannot open, changes nothing.
TEST_F(PasswordProtectionTest, ReadingAPasswordKeepsTheProcessOutOfCoreDumps) {
  {
    auto first = LoadCatalogue();
    first->settings.ProxyPassword = u"s3cret";
    ASSERT_TRUE(first->manager.Save());
  }
  const std::string sealed = PassValue(Catalogue());
  const std::string elsewhere = test::MakeTempDir("other-data");
  const struct {
    const char* what;
    std::string pass;
    const char* dataFolder;
    bool keptOut;
  } cases[] = {
      {"protected", sealed, m_data.c_str(), true},
      {"typed by hand", "hunter2", m_data.c_str(), true},
      {"none", "", m_data.c_str(), false},
      {"another user's key", sealed, elsewhere.c_str(), false},
  };
  for (const auto& c : cases) {
    WriteCatalogue(
        "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_B_Flag=1\n[_Qm_App_Prxy]\n"
        "_Qm_Key_Pass=" +
        c.pass + "\n");
    ::setenv("XDG_DATA_HOME", c.dataFolder, 1);
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as a process starts
    auto loaded = LoadCatalogue();
    EXPECT_EQ(!loaded->settings.ProxyPassword.empty(), c.keptOut) << c.what;
    EXPECT_EQ(IsKeptOutOfCoreDumps(), c.keptOut) << c.what;
  }
}

}  // namespace
}  // namespace fenk
