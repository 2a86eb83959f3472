// fenk-cli beside other Fenk programs: albums of one title started at once take a folder each,
// and a catalogue another program holds is waited for out loud, and no longer than the user
// wants.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/AlbumKind.h"
#include "engine/AlbumRecord.h"
#include "platform/TextConvert.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::AlbumSite;
using test::CliRun;
using test::SiteAlbum;

const std::string kWaitLine = "正在等待其他 Fenk 程序保存相册目录…";

// Requests whose answers are held back until the test lets them go.
class Gate {
 public:
  // Holds answers to `targets` until each of them has been asked for (or `Open`).
  void Hold(std::set<std::string> targets) {
    std::lock_guard lock(m_mutex);
    m_held = std::move(targets);
    m_arrived.clear();
    m_open = false;
  }
  void Open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_cv.notify_all();
  }
  // On the server's thread, before an answer.
  void Pass(const std::string& target) {
    std::unique_lock lock(m_mutex);
    if (!m_held.contains(target)) {
      return;
    }
    m_arrived.insert(target);
    m_cv.notify_all();
    // Bounded, so a program that never asks for the others cannot hang the test.
    m_cv.wait_for(lock, std::chrono::seconds(20),
                  [this] { return m_open || m_arrived.size() == m_held.size(); });
  }
  bool Arrived(const std::string& target) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(20),
                         [&] { return m_arrived.contains(target); });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::set<std::string> m_held;
  std::set<std::string> m_arrived;
  bool m_open = false;
};

std::string TargetOf(const std::string& address) {
  std::string host;
  std::string target;
  test::SplitAddress(address, host, target);
  return target;
}

class CliCatalogueClaimTest : public testing::Test {
 protected:
  void SetUp() override {
    test::AlbumSiteOptions options = test::TwoPagesOfThreeSmallPhotos();
    options.albumsPerKind = 2;
    m_site = std::make_shared<AlbumSite>(options);
    m_server.HandlePrefix("*", "/", [this](const test::SeenRequest& request) {
      m_gate.Pass(request.target);
      return test::AlbumSiteReply(*m_site, request);
    });
    NewFolders();
  }
  void TearDown() override { m_gate.Open(); }

  void NewFolders() {
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
  }
  std::vector<std::string> Arguments(const SiteAlbum& album) const {
    return {"-d", m_storage, "--proxy", m_server.ProxyText(), album.Address()};
  }
  std::vector<std::string> Environment() const { return {"FENK_HOME=" + m_home}; }
  CliRun List() const { return test::RunToEnd(FENK_CLI_PATH, {"--list"}, Environment()); }

  // Every photo of the album is in `folder`, byte for byte.
  void ExpectWhole(const SiteAlbum& album, const std::string& folder) const {
    for (size_t page = 0; page < album.photoAddresses.size(); ++page) {
      for (size_t i = 0; i < album.photoAddresses[page].size(); ++i) {
        EXPECT_EQ(test::ReadFile(folder + "/" + album.photoNames[page][i]),
                  m_site->PhotoBytes(album.photoAddresses[page][i]))
            << folder << " " << album.photoNames[page][i];
      }
    }
  }

  test::TestHttpServer m_server;
  std::shared_ptr<AlbumSite> m_site;
  Gate m_gate;
  std::string m_home;
  std::string m_storage;
};

// Two programs get the first pages of two albums of one title at the same moment, round after
// round: one album takes the title's folder, the other "title (ID)", both are whole, and both
// are listed.
TEST_F(CliCatalogueClaimTest, SameTitleAlbumsStartedAtOnceByTwoProgramsTakeAFolderEach) {
  const SiteAlbum& first = m_site->AlbumOfKind(1, 0);
  const SiteAlbum& second = m_site->AlbumOfKind(1, 1);
  m_site->Retitle(second, *first.title);
  const std::string title = *first.title;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    NewFolders();
    m_gate.Hold({TargetOf(first.Address()), TargetOf(second.Address())});
    int firstStatus = -1;
    int secondStatus = -1;
    {
      test::ChildProcess a(FENK_CLI_PATH, Arguments(first), Environment());
      test::ChildProcess b(FENK_CLI_PATH, Arguments(second), Environment());
      firstStatus = a.Wait();
      secondStatus = b.Wait();
    }
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(secondStatus, 0);
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(m_storage)) {
      folders.insert(entry.path().filename().string());
    }
    ASSERT_EQ(folders.size(), 2u);
    ASSERT_TRUE(folders.contains(title));
    for (const std::string& name : folders) {
      const std::string folder = m_storage + "/" + name;
      const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
      ASSERT_TRUE(record) << name;
      const SiteAlbum& album = record->address == first.Address() ? first : second;
      EXPECT_EQ(record->address, album.Address());
      if (name != title) {
        EXPECT_EQ(name, title + " (" + Utf16ToUtf8(AlbumId(Utf8ToUtf16(album.Address()))) + ")");
      }
      ExpectWhole(album, folder);
      EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Complete);
    }
    const CliRun list = List();
    ASSERT_EQ(list.lines.size(), 2u);
    std::set<std::string> listedFolders;
    for (const std::string& line : list.lines) {
      const size_t tab = line.find('\t');
      listedFolders.insert(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    EXPECT_EQ(listedFolders, (std::set<std::string>{m_storage + "/" + *folders.begin(),
                                                    m_storage + "/" + *folders.rbegin()}));
  }
}

// Another program holds the catalogue when the album would claim its folder: after a second the
// wait is said, and Ctrl+C or SIGTERM end it at once with nothing made; once the catalogue is
// free the album downloads whole.
TEST_F(CliCatalogueClaimTest, AHeldCatalogueIsSaidAndASignalEndsTheWait) {
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    NewFolders();
    test::LockHolder holder(m_home + "/Fenk.album.lock");
    ASSERT_TRUE(holder.Holding());
    {
      test::ChildProcess child(FENK_CLI_PATH, Arguments(album), Environment());
      std::string line;
      bool said = false;
      while (!said && child.ReadLine(line)) {
        said = line == kWaitLine;
      }
      ASSERT_TRUE(said) << child.Errors();
      child.Signal(signal);
      // Still held: only the stop can end the wait.
      EXPECT_EQ(child.Wait(), 130);
    }
    EXPECT_TRUE(fs::is_empty(m_storage)) << "no folder claimed without the catalogue";
    EXPECT_FALSE(fs::exists(m_home + "/Fenk.album"));

    holder.LetGo();
    const CliRun run = test::RunToEnd(FENK_CLI_PATH, Arguments(album), Environment());
    EXPECT_EQ(run.status, 0) << run.errors;
    ExpectWhole(album, m_storage + "/" + *album.title);
    EXPECT_EQ(List().lines.size(), 1u);
  }
}

// The catalogue is taken by another program while the album's last photo is on its way: the
// end's save waits out loud, Ctrl+C ends it, and the album is whole and listed all the same
// (its folder was claimed, and listed, at its first page).
TEST_F(CliCatalogueClaimTest, AStopDuringTheEndsSaveLosesNothing) {
  const SiteAlbum& album = m_site->AlbumOfKind(3);
  const std::string lastPhoto = TargetOf(album.photoAddresses.back().back());
  m_gate.Hold({lastPhoto, "never asked"});
  test::ChildProcess child(FENK_CLI_PATH, Arguments(album), Environment());
  ASSERT_TRUE(m_gate.Arrived(lastPhoto));
  test::LockHolder holder(m_home + "/Fenk.album.lock");
  ASSERT_TRUE(holder.Holding());
  m_gate.Open();
  std::string line;
  bool said = false;
  while (!said && child.ReadLine(line)) {
    said = line == kWaitLine;
  }
  ASSERT_TRUE(said) << child.Errors();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_NE(child.Errors().find("stopped while another program saved the catalogue"),
            std::string::npos)
      << child.Errors();
  const std::string folder = m_storage + "/" + *album.title;
  ExpectWhole(album, folder);
  const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Complete);
  holder.LetGo();
  const CliRun list = List();
  ASSERT_EQ(list.lines.size(), 1u);
  EXPECT_TRUE(list.lines[0].starts_with(*album.title + "\t" + folder + "\t")) << list.lines[0];
}

}  // namespace
}  // namespace fenk
