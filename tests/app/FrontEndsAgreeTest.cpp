// The window and fenk-cli run the same download controller: the same album through each shows
// the same lines and leaves the same files and the same catalogue entry.
#include <filesystem>

#include "tests/app/DownloadFixture.h"
#include "tests/cli/ChildProcess.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::Q;
using test::SiteAlbum;

class FrontEndsAgreeTest : public test::DownloadFixture {};

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FrontEndsAgreeTest, TheSameAlbumGivesTheSameLinesFilesAndCatalogueEntry) {
  const SiteAlbum& album = m_site->AlbumOfKind(4);
  // One photo the site cannot give, so the lines include a failure and its count.
  const std::string broken = album.photoAddresses[1][0];
  m_server.Handle(std::string(test::AlbumSite::kPhotoHost), broken.substr(broken.find('/', 7)),
                  [](const test::SeenRequest&) {
                    test::Reply reply = test::Reply::Html("<html>gone</html>");
                    reply.status = 404;
                    return reply;
                  });
  OpenWindow();
  ASSERT_TRUE(Download(album.Address()));
  const QStringList window = Lines();
  const std::vector<AlbumInfo> windowAlbums = StoredAlbums();
  CloseWindow();

  const std::string home = test::MakeTempDir("cli-home");
  const std::string storage = test::MakeTempDir("cli-storage");
  const test::CliRun run = test::RunToEnd(
      FENK_CLI_PATH, {"-d", storage, "--proxy", m_server.ProxyText(), album.Address()},
      {"FENK_HOME=" + home});
  EXPECT_EQ(run.status, 1) << "a photo is missing" << run.errors;
  QStringList cli;
  for (const std::string& line : run.lines) {
    cli << Q(line);
  }
  EXPECT_EQ(cli, window);
  EXPECT_TRUE(cli.contains(Q("图片下载失败 (HTTP 404) | " + broken)));
  EXPECT_TRUE(cli.contains(Q("有 1 张图片下载失败.")));

  const std::string title = album.title.value_or("No Title");
  EXPECT_EQ(FileNames(storage + "/" + title), FileNames(AlbumFolder(album)));
  EXPECT_EQ(FileNames(storage + "/" + title).size(), 5u + 1u);  // and the album record

  ::setenv("FENK_HOME", home.c_str(), 1);
  const std::vector<AlbumInfo> cliAlbums = StoredAlbums();
  ::setenv("FENK_HOME", Home().c_str(), 1);
  ASSERT_EQ(cliAlbums.size(), 1u);
  ASSERT_EQ(windowAlbums.size(), 1u);
  EXPECT_EQ(cliAlbums[0].Name, windowAlbums[0].Name);
  EXPECT_EQ(cliAlbums[0].RefURLs, windowAlbums[0].RefURLs);
}

}  // namespace
}  // namespace fenk
