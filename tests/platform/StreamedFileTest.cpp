#include "platform/StreamedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "platform/UniqueFd.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

// Pieces of the sizes the network hands over, and ones larger than a write run, in any mix:
// the file holds exactly the bytes given, in order, and only once committed.
TEST(StreamedFileTest, PiecesOfAnySizeEndUpWholeAndInOrder) {
  const std::string dir = test::MakeTempDir("streamed");
  UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  std::string expected;
  {
    StreamedFile file(folder.Get(), "photo.jpg");
    ASSERT_TRUE(file.Begin());
    for (size_t piece : {1u, 16384u, 16384u, 300000u, 7u, 131072u, 131073u, 16384u}) {
      const std::string bytes(piece, char('a' + expected.size() % 26));
      ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
      expected += bytes;
      EXPECT_EQ(file.Size(), expected.size());
    }
    EXPECT_FALSE(fs::exists(dir + "/photo.jpg"));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(test::ReadFile(dir + "/photo.jpg"), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A second try of the same file starts empty: nothing gathered for the first try is written.
TEST(StreamedFileTest, BeginningAgainDropsWhatTheFirstTryGathered) {
  const std::string dir = test::MakeTempDir("streamed");
  UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  StreamedFile file(folder.Get(), "photo.jpg");
  ASSERT_TRUE(file.Begin());
  ASSERT_TRUE(file.Write("refused page", 12));
  ASSERT_TRUE(file.Begin());
  ASSERT_TRUE(file.Write("JPEG", 4));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(test::ReadFile(dir + "/photo.jpg"), "JPEG");
}

// Bytes gathered but refused by the disk when they go out make the commit fail, and leave no
// file, half or whole. (A file size limit stands in for a full disk.)
TEST(StreamedFileTest, GatheredBytesTheDiskRefusesFailTheCommitAndLeaveNothing) {
  const std::string dir = test::MakeTempDir("streamed");
  UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool committed = true;
  {
    StreamedFile file(folder.Get(), "photo.jpg");
    ASSERT_TRUE(file.Begin());
    const std::string piece(500, 'x');
    for (int i = 0; i < 10; ++i) {
      EXPECT_TRUE(file.Write(piece.data(), piece.size()));  // gathered, not yet written
    }
    committed = file.Commit();
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0)
        << "the temporary file goes with the failed commit, not only with the object";
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(committed);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

// A piece of a write run or more goes out at once; the disk refusing it part way fails the
// photo there and then, and leaves no file. Run in a child, so the file size limit standing in
// for the full disk holds for nothing else.
TEST(StreamedFileTest, ALargePieceTheDiskRefusesFailsAndLeavesNothing) {
  const struct {
    size_t gathered;  // bytes gathered before the large piece
    size_t piece;
  } cases[] = {{0, 300000}, {0, 128 * 1024}, {5000, 200000}};
  for (const auto& c : cases) {
    const std::string dir = test::MakeTempDir("streamed");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Exit codes: 0 refused as it should be, 1 refused for another reason, 2 committed.
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit small{};
      ::getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 100000;
      ::setrlimit(RLIMIT_FSIZE, &small);
      const int code = [&] {
        UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // As the download does: a file whose write failed is never committed.
        StreamedFile file(folder.Get(), "photo.jpg");
        if (!file.Begin()) {
          return 1;
        }
        const std::string before(c.gathered, 'g');
        const std::string piece(c.piece, 'p');
        if (file.Write(before.data(), before.size()) && file.Write(piece.data(), piece.size()) &&
            file.Commit()) {
          return 2;
        }
        return file.Error() == EFBIG ? 0 : 1;
      }();
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.gathered << " + " << c.piece;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0)
        << "no photo, whole or in part";
  }
}

}  // namespace
}  // namespace fenk
