// Each test gets its own program folder (FENK_HOME), so every catalogue starts from nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/AlbumManager.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "tests/support/TestEnvironment.h"

namespace fenk::test {

// Points FENK_HOME at a new temporary folder before a test and puts the earlier value back
// afterwards, so the managers built in between work on a Fenk.album no other test sees. Tests
// write that file as raw text or through a manager's Save, then reload it with LoadCatalogue,
// which shares no state with earlier managers except what is on disk.
class CatalogueFixture : public testing::Test {
 protected:
  void SetUp() override {
    m_savedHome = std::getenv("FENK_HOME");
    m_home = MakeTempDir("program");
    ::setenv("FENK_HOME", m_home.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("FENK_HOME", m_savedHome.c_str(), 1);
    // The hook is process-wide, so one left by a test that stopped early would still act on the
    // next test's saves.
    SetAtomicWriteHookForTesting({});
  }

  std::string CataloguePath() const { return m_home + "/Fenk.album"; }
  std::string Catalogue() const { return ReadFile(CataloguePath()); }
  void WriteCatalogue(const std::string& content) const { WriteFile(CataloguePath(), content); }

  // A new folder that exists, as wide text.
  std::u16string MakeAlbumFolder(const std::string& name) const {
    const std::string path = m_home + "/albums/" + name;
    std::filesystem::create_directories(path);
    return Utf8ToUtf16(path);
  }

  // A fresh manager over fresh settings that has loaded the catalogue.
  struct Loaded {
    // Must stay declared before the manager, which is constructed from it and destroyed first. The
    // pair lives on the heap, so returning it moves neither.
    ProgramSettings settings;
    CAlbumManager manager{settings};
    bool loaded = false;
  };
  std::unique_ptr<Loaded> LoadCatalogue() const {
    auto result = std::make_unique<Loaded>();
    result->loaded = result->manager.Load();
    return result;
  }

  static std::unique_ptr<AlbumInfo> MakeAlbum(std::u16string name, std::u16string folder,
                                              std::vector<std::u16string> urls = {}) {
    auto album = std::make_unique<AlbumInfo>();
    album->Name = std::move(name);
    album->Folder = std::move(folder);
    album->RefURLs = std::move(urls);
    return album;
  }

  static std::vector<std::u16string> Names(const CAlbumManager& manager) {
    std::vector<std::u16string> names;
    for (const auto& album : manager.Albums()) {
      names.push_back(album->Name);
    }
    return names;
  }

  std::string m_home;
  std::string m_savedHome;
};

}  // namespace fenk::test
