#include "platform/TemporaryFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

// The pid of a process that has run and been reaped: no process has it (until the system
// hands it out again, which takes a full turn of the pid range).
pid_t PidOfAnEndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryFileOwnerTest, TellsTheOwnerOnlyOfNamesAWriterGives) {
  const struct {
    const char* name;
    std::optional<pid_t> owner;
  } cases[] = {
      {"Fenk.album.tmp-4242-0", 4242},
      {"photo.jpg.tmp-17-305", 17},
      {"a.tmp-1.tmp-99-1", 99},  // the last mark counts
      {"photo.jpg", std::nullopt},
      {".tmp-5-0", std::nullopt},  // no file it stands for
      {"photo.jpg.tmp-5", std::nullopt},
      {"photo.jpg.tmp-5-", std::nullopt},
      {"photo.jpg.tmp--0", std::nullopt},
      {"photo.jpg.tmp-x5-0", std::nullopt},
      {"photo.jpg.tmp-+5-0", std::nullopt},
      {"photo.jpg.tmp-5-0x", std::nullopt},
      {"photo.jpg.tmp-5-0.jpg", std::nullopt},
      {"photo.jpg.tmp-0-0", std::nullopt},  // 0 names no process (kill would take the group)
      {"photo.jpg.tmp-99999999999999999999-0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TemporaryFileOwner(c.name), c.owner) << c.name;
  }
}

class RemoveOrphanedTemporaryFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folder = test::MakeTempDir("album");
    m_outside = test::MakeTempDir("outside");
    m_gone = std::to_string(PidOfAnEndedProcess());
  }
  std::string m_folder;
  std::string m_outside;
  std::string m_gone;
};

TEST_F(RemoveOrphanedTemporaryFilesTest, RemovesTheFilesOfEndedProcessesOnly) {
  const std::string self = std::to_string(::getpid());
  for (const std::string& name :
       std::vector<std::string>{"Fenk.album.tmp-" + m_gone + "-0", "a.jpg.tmp-" + m_gone + "-12",
                                "b.jpg.tmp-" + self + "-0", "c.jpg.tmp-1-0", "d.jpg",
                                "e.jpg.tmp-" + m_gone, "f.jpg.tmp-" + m_gone + "-0.jpg"}) {
    test::WriteFile(m_folder + "/" + name, "x");
  }
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(m_folder), 2u);
  // This process's own (perhaps being written), init's (running), and names of no writer stay.
  EXPECT_EQ(NamesIn(m_folder),
            (std::vector<std::string>{"b.jpg.tmp-" + self + "-0", "c.jpg.tmp-1-0", "d.jpg",
                                      "e.jpg.tmp-" + m_gone, "f.jpg.tmp-" + m_gone + "-0.jpg"}));
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(m_folder), 0u);
}

// Whatever has a temporary file's name but is no regular file stays, and so does whatever a
// link points to.
TEST_F(RemoveOrphanedTemporaryFilesTest, LeavesLinksFoldersAndPipesAndWhatLinksPointTo) {
  test::WriteFile(m_outside + "/victim.jpg", "keep me");
  const std::string link = "link.jpg.tmp-" + m_gone + "-0";
  const std::string folder = "folder.tmp-" + m_gone + "-0";
  const std::string pipe = "pipe.tmp-" + m_gone + "-0";
  fs::create_symlink(m_outside + "/victim.jpg", m_folder + "/" + link);
  fs::create_directory(m_folder + "/" + folder);
  ASSERT_EQ(::mkfifo((m_folder + "/" + pipe).c_str(), 0600), 0);
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(m_folder), 0u);
  EXPECT_EQ(NamesIn(m_folder), (std::vector<std::string>{folder, link, pipe}));
  EXPECT_EQ(test::ReadFile(m_outside + "/victim.jpg"), "keep me");
}

TEST_F(RemoveOrphanedTemporaryFilesTest, WorksInAFolderOpenedByTheCallerAndLeavesItOpen) {
  test::WriteFile(m_folder + "/a.jpg.tmp-" + m_gone + "-3", "x");
  test::WriteFile(m_folder + "/a.jpg", "photo");
  const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(fd), 1u);
  struct stat st {};
  EXPECT_EQ(::fstatat(fd, "a.jpg", &st, 0), 0) << "the descriptor is still the folder's";
  ::close(fd);
  EXPECT_EQ(NamesIn(m_folder), std::vector<std::string>{"a.jpg"});
}

// A temporary file whose writer runs under another user is that writer's, though this process
// may not signal it. As the superuser may signal any process, the case runs in a child that
// becomes "nobody" when the tests run as root; this process is then the other user's.
TEST_F(RemoveOrphanedTemporaryFilesTest, AFileOfAnotherUsersLiveProcessStays) {
  const bool root = ::geteuid() == 0;
  const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
  if (root && nobody == nullptr) {
    GTEST_SKIP() << "no user nobody to become";
  }
  // Not root: init runs as another user (root).
  const pid_t other = root ? ::getpid() : 1;
  const std::string live = "live.jpg.tmp-" + std::to_string(other) + "-0";
  const std::string orphan = "orphan.jpg.tmp-" + m_gone + "-0";
  test::WriteFile(m_folder + "/" + live, "being written");
  test::WriteFile(m_folder + "/" + orphan, "x");
  ASSERT_EQ(::chmod(m_folder.c_str(), 0777), 0);  // the child may remove what it judges orphaned
  const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                 ::setuid(nobody->pw_uid) != 0)) {
      ::_exit(100);
    }
    if (::kill(other, 0) == 0 || errno != EPERM) {
      ::_exit(101);  // not another user's process after all
    }
    ::_exit(static_cast<int>(RemoveOrphanedTemporaryFiles(folder)));
  }
  ::close(folder);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
  if (WEXITSTATUS(status) == 101) {
    GTEST_SKIP() << "no process of another user to own the file";
  }
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the orphan alone is removed";
  EXPECT_EQ(NamesIn(m_folder), std::vector<std::string>{live});
}

TEST_F(RemoveOrphanedTemporaryFilesTest, AFolderThatCannotBeOpenedRemovesNothing) {
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(m_folder + "/missing"), 0u);
  test::WriteFile(m_folder + "/plain", "x");
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(m_folder + "/plain"), 0u);
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(-1), 0u);
}

}  // namespace
}  // namespace fenk
