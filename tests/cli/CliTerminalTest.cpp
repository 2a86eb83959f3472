// fenk-cli run at a terminal: a pseudo-terminal takes both its outputs, as a user's terminal
// does, so what the user would see is read back byte for byte.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

struct TerminalRun {
  int status = -1;
  std::string screen;  // everything written to the terminal
};

// Runs fenk-cli on a pseudo-terminal `columns` wide with `term` as TERM (null: unset).
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::string& home,
                          const char* term, unsigned short columns = 200) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("FENK_HOME", home.c_str(), 1);
    if (term != nullptr) {
      ::setenv("TERM", term, 1);
    } else {
      ::unsetenv("TERM");
    }
    std::vector<char*> argv{const_cast<char*>(FENK_CLI_PATH)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(FENK_CLI_PATH, argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  if (pid < 0) {
    return run;
  }
  char buffer[4096];
  for (;;) {
    pollfd wait{master, POLLIN, 0};
    if (::poll(&wait, 1, 20000) <= 0) {
      break;
    }
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) {
      break;  // EIO once the child and every holder of the terminal are gone
    }
    run.screen.append(buffer, static_cast<size_t>(got));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class CliTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    m_site = std::make_shared<test::AlbumSite>(test::TwoPagesOfThreeSmallPhotos());
    test::ServeAlbumSite(m_server, m_site);
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
  }

  std::vector<std::string> Download(std::vector<std::string> more = {}) const {
    std::vector<std::string> arguments{"-d", m_storage, "--proxy", m_server.ProxyText()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(m_site->AlbumOfKind(1).Address());
    return arguments;
  }

  static bool HasStatusLine(const std::string& screen) {
    return screen.find("\033[K") != std::string::npos ||
           screen.find("张图片 ·") != std::string::npos;
  }

  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  std::string m_home;
  std::string m_storage;
};

TEST_F(CliTerminalTest, QuietPrintsTheCompletionLineAndNoStatusLine) {
  const TerminalRun run = RunOnTerminal(Download({"-q"}), m_home, "xterm");
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_FALSE(HasStatusLine(run.screen)) << run.screen;
  EXPECT_EQ(run.screen, "下载完成. Fenk 为您下载了 6 张图片.\r\n");
}

TEST_F(CliTerminalTest, AStatusLineOnlyWhereTheTerminalCanDrawIt) {
  const TerminalRun shown = RunOnTerminal(Download(), m_home, "xterm");
  EXPECT_EQ(shown.status, 0) << shown.screen;
  EXPECT_TRUE(HasStatusLine(shown.screen)) << shown.screen;
  EXPECT_NE(shown.screen.find("/s"), std::string::npos);  // the speed

  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    const TerminalRun plain = RunOnTerminal(Download(), m_home, term);
    EXPECT_EQ(plain.status, 0) << plain.screen;
    EXPECT_FALSE(HasStatusLine(plain.screen)) << (term ? term : "(unset)");
    EXPECT_EQ(plain.screen.find('\033'), std::string::npos) << plain.screen;
  }
}

TEST_F(CliTerminalTest, TheStatusLineIsCutToTheTerminalsWidth) {
  const TerminalRun run = RunOnTerminal(Download(), m_home, "xterm", 30);
  EXPECT_EQ(run.status, 0) << run.screen;
  ASSERT_TRUE(HasStatusLine(run.screen));
  // Every drawing of the line: what follows "\r\033[K" up to the next carriage return, unless a
  // line end follows it.
  size_t drawings = 0;
  for (size_t at = run.screen.find("\r\033[K"); at != std::string::npos;
       at = run.screen.find("\r\033[K", at + 1)) {
    const size_t start = at + 4;
    const size_t end = run.screen.find('\r', start);
    const std::string drawn = run.screen.substr(start, end - start);
    if (drawn.empty() || run.screen.compare(end, 2, "\r\n") == 0) {
      continue;  // cleared for a line of the download information, which is printed whole
    }
    ++drawings;
    // Columns: each CJK character is 3 bytes of UTF-8 and 2 columns, "·" and "…" 2 bytes and
    // 1 column, ASCII 1 and 1.
    int columns = 0;
    for (size_t i = 0; i < drawn.size();) {
      const auto lead = static_cast<unsigned char>(drawn[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      columns += length == 3 && lead >= 0xE3 ? 2 : 1;
      i += length;
    }
    EXPECT_LT(columns, 30) << drawn;
  }
  EXPECT_GT(drawings, 0u);
}

}  // namespace
}  // namespace fenk
