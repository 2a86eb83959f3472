// What the album-walk tests share: the worker with its driver against the local album site,
// reached through the test server as the proxy, and notifications as comparable text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/AlbumKind.h"
#include "engine/AlbumRecord.h"
#include "engine/AlbumWorker.h"
#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "engine/SavedPhoto.h"
#include "http/WinHttpClient.h"
#include "platform/Overloaded.h"
#include "platform/TextConvert.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/RecordingNotifyTarget.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {

inline std::u16string W(const std::string& text) { return Utf8ToUtf16(text); }

inline std::string Finish(uint32_t word) {
  char text[32];
  std::snprintf(text, sizeof text, "%u %08X", WMU_DOWNLOAD_FINISHED, word);
  return text;
}

inline std::string TitleLine(const std::string& title) {
  return std::to_string(WMU_ALBUM_TITLE) + " " + title;
}

inline std::string FolderLine(const std::string& title, const std::string& folder) {
  return std::to_string(WMU_ALBUM_FOLDER) + " " + title + " -> " + folder;
}

// Notifications as text, so a whole sequence compares in one assertion: each event under its
// message number, with the lines the download information shows for it (under 2024) and its
// data where it shows none. The page-turn line comes under 2024 before the next page's address,
// and the lines of an album's end (not the completion, which the front end adds) before the
// finish word.
inline std::vector<std::string> Describe(const std::vector<Notification>& all) {
  std::vector<std::string> lines;
  auto logLines = [&lines](const DownloadEvent& event, bool withResult) {
    for (const EventLine& line : EventLines(event)) {
      if (withResult || line.kind != EventLine::Kind::Result) {
        lines.push_back("2024 " + Utf16ToUtf8(line.text));
      }
    }
  };
  for (const Notification& n : all) {
    const DownloadEvent* event = EventOf(n);
    if (event == nullptr) {
      lines.push_back(std::to_string(n.message) + " ?");
      continue;
    }
    std::visit(
        Overloaded{
            [&](const events::InvalidAddress&) { lines.push_back("2025"); },
            [&](const events::AlbumTitle& e) { lines.push_back(TitleLine(Utf16ToUtf8(e.title))); },
            [&](const events::AlbumFolder& e) {
              lines.push_back(FolderLine(Utf16ToUtf8(e.title), Utf16ToUtf8(e.folder)));
            },
            [&](const events::PageTurned& e) {
              logLines(e, true);
              lines.push_back("2028 " + Utf16ToUtf8(e.address));
            },
            [&](const events::PageDone& e) { lines.push_back("2029 " + Utf16ToUtf8(e.address)); },
            [&](const events::AlbumEnded& e) {
              logLines(e, false);
              lines.push_back(Finish(n.wParam));
            },
            [&](const events::Stopped&) { lines.push_back(Finish(n.wParam)); },
            [&](const auto& e) { logLines(e, true); },
        },
        *event);
  }
  return lines;
}

// The events of one kind, in order.
template <typename E>
std::vector<E> EventsOf(const std::vector<Notification>& all) {
  std::vector<E> found;
  for (const Notification& n : all) {
    if (const DownloadEvent* event = EventOf(n)) {
      if (const E* e = std::get_if<E>(event)) {
        found.push_back(*e);
      }
    }
  }
  return found;
}

// The files of a folder but the album's record, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != kAlbumRecordName) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class AlbumWalkTest : public testing::Test {
 protected:
  // A program folder of its own: the walk lists each album it claims in the catalogue there,
  // and an album of another test must not take a title this test expects.
  AlbumWalkTest() { m_programFolder.Set("FENK_HOME", test::MakeTempDir("home")); }

  void SetUp() override { StartSite({}); }

  void StartSite(test::AlbumSiteOptions options) {
    options.photoWidth = 96;
    options.photoHeight = 64;
    m_site = std::make_shared<test::AlbumSite>(options);
    test::ServeAlbumSite(m_server, m_site);
    m_storage = test::MakeTempDir("storage");
    CqDoubanParser& parser = m_worker.Parser();
    parser.SetNotifyTarget(m_target);
    ASSERT_TRUE(parser.SetStorageFolder(W(m_storage).c_str()));
    const std::u16string proxy = W(m_server.ProxyText());
    parser.SetProxy(proxy.c_str(), u"", u"");
    parser.SetClientSetup([](WinHttpClient& client) { client.SetTimeouts(0, 5000, 5000, 5000); });
    // These tests walk albums again and again into one folder and count what goes on the wire:
    // every photo is fetched, as on a first download. The resume tests set it back.
    parser.SetFetchAll(true);
  }

  // Downloads one album to its end as a job of the worker, with the driver as the test set it.
  std::vector<Notification> Download(const std::string& address) {
    EXPECT_NE(AddJob(address), 0u);
    EXPECT_TRUE(m_target->WaitForCount(WMU_DOWNLOAD_FINISHED, 1));
    EXPECT_TRUE(m_worker.WaitUntilIdle(kInfinite));
    return m_target->Snapshot();
  }

  // A job of `address` for the driver as the test set it; its id.
  uint64_t AddJob(const std::string& address) {
    AlbumJob job;
    job.address = W(address);
    return m_worker.Add(std::move(job));
  }

  using PhotoLines = std::map<std::string, std::vector<std::string>>;

  // The notifications one page of a site album gives when all goes well; `photoLines` replaces
  // the one line of each photo it names.
  std::vector<std::string> PageLines(const test::SiteAlbum& album, size_t page,
                                     const PhotoLines& photoLines = {}) const {
    const std::string title = album.title.value_or("No Title");
    const std::string folder = m_storage + "/" + title;
    std::vector<std::string> lines;
    if (album.title) {
      lines.push_back(TitleLine(title));
    }
    lines.push_back(FolderLine(title, folder));
    for (const std::string& photo : album.photoAddresses[page]) {
      const auto own = photoLines.find(photo);
      if (own == photoLines.end()) {
        lines.push_back("2024 " + photo);
      } else {
        lines.insert(lines.end(), own->second.begin(), own->second.end());
      }
    }
    if (page + 1 < album.pageAddresses.size()) {
      // Odd pages link relatively, even pages absolutely.
      std::string link = album.pageAddresses[page + 1];
      if (page % 2 == 1) {
        link = link.substr(link.find('/', 7));
      }
      lines.push_back("2024 >>> 翻页 | " + link);
      lines.push_back("2028 " + album.pageAddresses[page + 1]);
    }
    lines.push_back("2029 " + album.pageAddresses[page]);
    return lines;
  }

  // The whole album's notifications; `beforeFinish` comes before the finish word.
  std::vector<std::string> AlbumLines(const test::SiteAlbum& album,
                                      const PhotoLines& photoLines = {},
                                      const std::vector<std::string>& beforeFinish = {}) const {
    std::vector<std::string> lines;
    for (size_t page = 0; page < album.pageAddresses.size(); ++page) {
      const auto more = PageLines(album, page, photoLines);
      lines.insert(lines.end(), more.begin(), more.end());
    }
    lines.insert(lines.end(), beforeFinish.begin(), beforeFinish.end());
    const auto count = static_cast<int32_t>(album.PhotoCount());
    lines.push_back(Finish(AlbumFinishWord(count)));
    return lines;
  }

  test::ScopedEnvironment m_programFolder;
  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  std::string m_storage;
  std::shared_ptr<test::RecordingNotifyTarget> m_target =
      std::make_shared<test::RecordingNotifyTarget>();
  AlbumWorker m_worker;
};

}  // namespace fenk
