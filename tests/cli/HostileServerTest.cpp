// fenk-cli against a server that means harm: answers that never end, that inflate to gigabytes,
// that trickle, that are larger than any photo, and folders planted as symbolic links. Each ends
// with a clear line, memory bounded whatever was sent, and nothing written outside the storage
// folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using Lines = std::vector<std::string>;

// Far above what the program needs for itself, far below what any of the answers would cost
// if it were held.
constexpr long kMemoryBoundKb = 100 * 1024;

// Under AddressSanitizer freed memory is held back in quarantine, and ThreadSanitizer keeps a
// shadow of every byte, so a peak says nothing of the program's own; the rest of each case is
// checked all the same.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPeakMemoryTells = false;
#else
constexpr bool kPeakMemoryTells = true;
#endif

void ExpectBoundedMemory(const test::ChildProcess& child) {
  if (kPeakMemoryTells) {
    EXPECT_LT(child.PeakResidentKb(), kMemoryBoundKb);
  }
}

// A gzip member of `size` bytes of "a", made in small steps: the child's peak memory counts
// this process's as it was when the child was started.
std::string GzipOfRepeatedBytes(size_t size) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string in(64 * 1024, 'a');
  std::string out;
  char buffer[64 * 1024];
  for (size_t left = size; left > 0 || stream.avail_in > 0;) {
    if (stream.avail_in == 0) {
      const size_t piece = std::min(left, in.size());
      stream.next_in = reinterpret_cast<Bytef*>(in.data());
      stream.avail_in = static_cast<uInt>(piece);
      left -= piece;
    }
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  int result = Z_OK;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = deflate(&stream, Z_FINISH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  } while (result == Z_OK);
  deflateEnd(&stream);
  return out;
}

// A body of `total` bytes of `fill` (endless when `total` is 0), made as it goes out.
std::function<size_t(char*, size_t)> Filler(char fill, uint64_t total) {
  auto left = std::make_shared<uint64_t>(total);
  return [fill, total, left](char* buffer, size_t room) -> size_t {
    const size_t made = total == 0 ? room : static_cast<size_t>(std::min<uint64_t>(room, *left));
    *left -= total == 0 ? 0 : made;
    std::memset(buffer, fill, made);
    if (made > 0 && fill == '\xFF') {
      buffer[0] = '\xFF';  // keeps the body looking like the start of a JPEG
    }
    return made;
  };
}

// Photo bytes that start like a JPEG and go on with `total` bytes (endless when 0).
std::function<size_t(char*, size_t)> Jpeg(uint64_t total) {
  auto started = std::make_shared<bool>(false);
  auto rest = Filler('\x00', total == 0 ? 0 : total - 3);
  return [started, rest](char* buffer, size_t room) -> size_t {
    if (!*started) {
      *started = true;
      std::memcpy(buffer, "\xFF\xD8\xFF", 3);
      return 3 + rest(buffer + 3, room - 3);
    }
    return rest(buffer, room);
  };
}

class HostileServerTest : public testing::Test {
 protected:
  void SetUp() override {
    m_site = std::make_shared<test::AlbumSite>(test::TwoPagesOfThreeSmallPhotos());
    test::ServeAlbumSite(m_server, m_site);
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
    m_outside = test::MakeTempDir("outside");
  }

  const test::SiteAlbum& Album() const { return m_site->AlbumOfKind(1); }

  void AnswerPage(Reply reply) {
    std::string host, target;
    ASSERT_TRUE(test::SplitAddress(Album().Address(), host, target));
    m_server.Handle(host, target, [reply](const test::SeenRequest&) { return reply; });
  }

  void AnswerFirstPhoto(Reply reply) {
    std::string host, target;
    ASSERT_TRUE(test::SplitAddress(Album().photoAddresses[0][0], host, target));
    m_server.Handle(host, target, [reply](const test::SeenRequest&) { return reply; });
  }

  test::ChildProcess Start() {
    return test::ChildProcess(
        FENK_CLI_PATH,
        {"-j", "2", "-d", m_storage, "--proxy", m_server.ProxyText(), Album().Address()},
        {"FENK_HOME=" + m_home});
  }

  // Every file under the storage folder and the folder outside it, as relative names.
  static std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      names.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static bool AnyTemporaryFile(const std::string& root) {
    const std::vector<std::string> names = FilesUnder(root);
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return name.find(".tmp-") != std::string::npos;
    });
  }

  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  std::string m_home;
  std::string m_storage;
  std::string m_outside;
};

TEST_F(HostileServerTest, PagesThatWouldNotFitInMemoryFailTheAlbum) {
  const std::string bomb = GzipOfRepeatedBytes(256u << 20);
  struct Case {
    const char* what;
    std::function<Reply()> reply;
  } cases[] = {
      {"a gzip page that inflates to 256 MiB",
       [&] {
         Reply reply = Reply::Html("");
         reply.body = bomb;
         reply.headers.emplace_back("Content-Encoding", "gzip");
         return reply;
       }},
      {"a page that never ends",
       [] {
         Reply reply = Reply::Html("");
         reply.framing = Reply::Framing::Chunked;
         reply.generate = Filler('a', 0);
         return reply;
       }},
      {"a page of 200 MB",
       [] {
         Reply reply = Reply::Html("");
         reply.generate = Filler('a', 200'000'000);
         reply.generatedLength = 200'000'000;
         return reply;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerPage(c.reply());
    test::ChildProcess child = Start();
    EXPECT_EQ(child.Wait(), 1) << child.Errors();
    EXPECT_EQ(child.Lines(), Lines{"页面过大 | URL: " + Album().Address()});
    ExpectBoundedMemory(child);
  }
}

TEST_F(HostileServerTest, PhotosStreamToTheirFileAndTooLargeOnesFailTheirPhotoOnly) {
  const std::string& address = Album().photoAddresses[0][0];
  const std::string file = m_storage + "/" + *Album().title + "/" + Album().photoNames[0][0];
  struct Case {
    const char* what;
    std::function<Reply()> reply;
    bool saved;
  } cases[] = {
      {"a photo of 150 MB, under the limit",
       [] {
         Reply reply = Reply::Bytes("", "image/jpeg");
         reply.generate = Jpeg(150'000'000);
         reply.generatedLength = 150'000'000;
         return reply;
       },
       true},
      {"a photo that declares 2 GB",
       [] {
         Reply reply = Reply::Bytes("", "image/jpeg");
         reply.generate = Jpeg(2'000'000'000);
         reply.generatedLength = 2'000'000'000;
         return reply;
       },
       false},
      {"a photo without a length that never ends",
       [] {
         Reply reply = Reply::Bytes("", "image/jpeg");
         reply.framing = Reply::Framing::Close;
         reply.generate = Jpeg(0);
         return reply;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_storage + "/" + *Album().title);
    AnswerFirstPhoto(c.reply());
    test::ChildProcess child = Start();
    const int status = child.Wait();
    const Lines& lines = child.Lines();
    ExpectBoundedMemory(child);
    EXPECT_FALSE(AnyTemporaryFile(m_storage));
    if (c.saved) {
      EXPECT_EQ(status, 0) << child.Errors();
      EXPECT_EQ(fs::file_size(file), 150'000'000u);
    } else {
      EXPECT_EQ(status, 1) << child.Errors();
      EXPECT_NE(std::find(lines.begin(), lines.end(), "图片下载失败 (图片过大) | " + address),
                lines.end());
      EXPECT_FALSE(fs::exists(file));
      // The other photos of the album are had all the same.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2], "有 1 张图片下载失败.");
      EXPECT_EQ(lines.back(), "下载完成. Fenk 为您下载了 5 张图片.");
    }
  }
}

// A disk that fills up under a large photo: that photo fails and leaves no file, whole, cut or
// temporary, and the others are saved. A file size limit on fenk-cli alone (set here only while
// it is started) stands in for the full disk, its signal ignored as a full disk sends none.
TEST_F(HostileServerTest, APhotoTheDiskRefusesPartWayFailsAndLeavesNoFile) {
  const std::string& address = Album().photoAddresses[0][0];
  const std::string file = m_storage + "/" + *Album().title + "/" + Album().photoNames[0][0];
  Reply large = Reply::Bytes("", "image/jpeg");
  large.generate = Jpeg(3'000'000);
  large.generatedLength = 3'000'000;
  AnswerFirstPhoto(large);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 1'000'000;
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::optional<test::ChildProcess> child;
  child.emplace(FENK_CLI_PATH,
                std::vector<std::string>{"-j", "1", "-d", m_storage, "--proxy",
                                         m_server.ProxyText(), Album().Address()},
                std::vector<std::string>{"FENK_HOME=" + m_home});
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, handler);

  EXPECT_EQ(child->Wait(), 1) << child->Errors();
  const Lines& lines = child->Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "图片下载失败 (写入失败) | " + address),
            lines.end())
      << testing::PrintToString(lines);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(AnyTemporaryFile(m_storage));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "有 1 张图片下载失败.");
  EXPECT_EQ(lines.back(), "下载完成. Fenk 为您下载了 5 张图片.");
}

// The JSON objects of a --json run whose "type" is `type`.
std::vector<nlohmann::json> JsonOfType(const Lines& lines, const std::string& type) {
  std::vector<nlohmann::json> found;
  for (const std::string& line : lines) {
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (object.is_object() && object.value("type", "") == type) {
      found.push_back(object);
    }
  }
  return found;
}

// A disk that is really full: a small file system of its own (a tmpfs, which needs the right to
// mount) under the storage folder. A photo larger than its room fails for want of space, says
// so with the file it could not write, and leaves nothing behind; the others are saved.
TEST_F(HostileServerTest, APhotoOnAFullDiskSaysTheDiskIsFull) {
  const std::string small = test::MakeTempDir("small-disk");
  if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  const std::string& address = Album().photoAddresses[0][0];
  std::string host, target;
  ASSERT_TRUE(test::SplitAddress(address, host, target));
  m_server.Handle(host, target, [](const test::SeenRequest&) {
    Reply large = Reply::Bytes("", "image/jpeg");  // made afresh for each run's request
    large.generate = Jpeg(3'000'000);
    large.generatedLength = 3'000'000;
    return large;
  });

  for (const bool json : {false, true}) {
    const std::string storage = small + (json ? "/json" : "/text");
    fs::create_directories(storage);
    std::vector<std::string> arguments{
        "-j", "1", "-d", storage, "--proxy", m_server.ProxyText(), Album().Address()};
    if (json) {
      arguments.insert(arguments.begin(), "--json");
    }
    // A catalogue of its own for each run: the album is new to both.
    test::ChildProcess child(FENK_CLI_PATH, arguments,
                             {"FENK_HOME=" + test::MakeTempDir(json ? "home-json" : "home-text")});
    EXPECT_EQ(child.Wait(), 1) << child.Errors();
    const Lines& lines = child.Lines();
    const std::string folder = storage + "/" + *Album().title;
    const std::string file = folder + "/" + Album().photoNames[0][0];
    if (json) {
      const std::vector<nlohmann::json> failed = JsonOfType(lines, "photo_failed");
      ASSERT_EQ(failed.size(), 1u) << testing::PrintToString(lines);
      EXPECT_EQ(failed[0]["reason"], "disk_full");
      EXPECT_EQ(failed[0]["address"], address);
      EXPECT_EQ(failed[0]["file"], *Album().title + "/" + Album().photoNames[0][0]);
      EXPECT_EQ(JsonOfType(lines, "photo_saved").size(), 5u);
    } else {
      EXPECT_NE(std::find(lines.begin(), lines.end(), "磁盘空间不足: " + file), lines.end())
          << testing::PrintToString(lines);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "下载完成. Fenk 为您下载了 5 张图片.");
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(AnyTemporaryFile(storage));
    EXPECT_EQ(FilesUnder(folder).size(), 6u) << testing::PrintToString(FilesUnder(folder));
  }
}

// Only http and https are followed: a photo or a page redirected to file: or ftp: says so, and
// is neither read nor taken for the network's fault.
TEST_F(HostileServerTest, RedirectsToARefusedSchemeAreSaidAsSuch) {
  const std::string& photo = Album().photoAddresses[0][0];
  AnswerFirstPhoto(Reply::Redirect("file:///etc/passwd"));
  {
    test::ChildProcess child = Start();
    EXPECT_EQ(child.Wait(), 1) << child.Errors();
    const Lines& lines = child.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "重定向到不支持的地址 | URL: " + photo),
              lines.end())
        << testing::PrintToString(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "下载完成. Fenk 为您下载了 5 张图片.");
  }
  AnswerPage(Reply::Redirect("ftp://127.0.0.1:1/album/"));
  test::ChildProcess child(FENK_CLI_PATH,
                           {"--json", "-d", test::MakeTempDir("storage-json"), "--proxy",
                            m_server.ProxyText(), Album().Address()},
                           {"FENK_HOME=" + test::MakeTempDir("home")});
  EXPECT_NE(child.Wait(), 0);
  const std::vector<nlohmann::json> failed = JsonOfType(child.Lines(), "page_failed");
  ASSERT_EQ(failed.size(), 1u) << testing::PrintToString(child.Lines());
  EXPECT_EQ(failed[0]["reason"], "unsupported_redirect");
  EXPECT_EQ(failed[0]["address"], Album().Address());
}

// A trickling photo would hold the album for minutes; one SIGTERM cuts it at once, without
// another attempt, and what was saved is recorded.
TEST_F(HostileServerTest, OneStopCutsAPhotoThatTrickles) {
  Reply trickle = Reply::Bytes("", "image/jpeg");
  trickle.generate = Jpeg(1'000'000);
  trickle.generatedLength = 1'000'000;
  trickle.generatedPiece = 4;
  trickle.pieceEvery = std::chrono::milliseconds(1000);
  AnswerFirstPhoto(trickle);
  test::ChildProcess child = Start();
  std::string host, target;
  ASSERT_TRUE(test::SplitAddress(Album().photoAddresses[0][0], host, target));
  auto asked = [&] {
    const auto requests = m_server.Requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const test::SeenRequest& r) { return r.target == target; });
  };
  while (!asked()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 130) << child.Errors();
  size_t attempts = 0;
  for (const test::SeenRequest& request : m_server.Requests()) {
    attempts += request.target == target ? 1 : 0;
  }
  EXPECT_EQ(attempts, 1u);
  EXPECT_FALSE(AnyTemporaryFile(m_storage));
  EXPECT_TRUE(fs::exists(m_storage + "/" + *Album().title + "/.fenk-album.json"));
  EXPECT_NE(test::ReadFile(m_home + "/Fenk.album").find("RefURL"), std::string::npos)
      << "the album is in the catalogue";
}

TEST_F(HostileServerTest, SymbolicLinksInTheStorageFolderAreNeverFollowed) {
  const std::string title = *Album().title;
  // The album's folder is a link to a folder outside: the album takes a folder of its own.
  fs::create_directory_symlink(m_outside, m_storage + "/" + title);
  test::ChildProcess linkedFolder = Start();
  EXPECT_EQ(linkedFolder.Wait(), 0) << linkedFolder.Errors();
  EXPECT_TRUE(FilesUnder(m_outside).empty());
  const std::string own = m_storage + "/" + title + " (101)";
  ASSERT_TRUE(fs::is_directory(fs::symlink_status(own)));
  EXPECT_TRUE(fs::exists(own + "/" + Album().photoNames[0][0]));

  // A photo's name is a link to a file outside: that photo fails, the file is untouched.
  fs::remove_all(own);
  fs::remove(m_storage + "/" + title);
  fs::create_directory(m_storage + "/" + title);
  test::WriteFile(m_outside + "/victim", "keep me");
  fs::create_symlink(m_outside + "/victim",
                     m_storage + "/" + title + "/" + Album().photoNames[0][1]);
  test::ChildProcess linkedPhoto = Start();
  EXPECT_EQ(linkedPhoto.Wait(), 1);
  const Lines& lines = linkedPhoto.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "图片下载失败 (同名的符号链接) | " + Album().photoAddresses[0][1]),
            lines.end());
  EXPECT_EQ(test::ReadFile(m_outside + "/victim"), "keep me");
  EXPECT_TRUE(fs::is_symlink(m_storage + "/" + title + "/" + Album().photoNames[0][1]));
}

}  // namespace
}  // namespace fenk
