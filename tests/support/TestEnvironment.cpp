/*
 * Makes one temporary root for the test program, points the environment at folders inside it, and
 * offers file helpers that work there. SetUpTestEnvironment must run before MakeTempDir, since the
 * root is empty until then; TearDownTestEnvironment removes the whole tree.
 */
#include "tests/support/TestEnvironment.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fenk::test {
namespace {

std::string& Root() {
  static std::string root;
  return root;
}

}  // namespace

const std::string& TestRoot() { return Root(); }

// The counter is shared by all hints: "a" and then "b" give "a-1" and "b-2". Names already taken,
// say by a test's own folder, are skipped.
std::string MakeTempDir(const std::string& hint) {
  static int counter = 0;
  std::filesystem::path dir;
  do {
    dir = std::filesystem::path(TestRoot()) / (hint + "-" + std::to_string(++counter));
  } while (std::filesystem::exists(dir));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

void SetUpTestEnvironment() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fenk-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so `pattern` holds the real folder name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  Root() = pattern;
  auto folder = [](const char* name) {
    const std::string path = Root() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
  };
  ::setenv("HOME", folder("home").c_str(), 1);
  ::setenv("FENK_HOME", folder("fenk-home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", folder("xdg-data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", folder("xdg-config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", folder("xdg-cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", folder("xdg-state").c_str(), 1);
  const std::string runtime = folder("xdg-runtime");
  // The XDG rules want the runtime folder open to its owner alone.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                           "all_proxy", "no_proxy", "NO_PROXY", "FENK_TRACE", "FENK_PROXY_PASSWORD",
                           // No desktop notification of a test reaches the user's session.
                           "DBUS_SESSION_BUS_ADDRESS"}) {
    ::unsetenv(name);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("TZ", "UTC", 1);
  // The variable alone does not change the locale of a program already running.
  std::setlocale(LC_ALL, "C.UTF-8");
}

void TearDownTestEnvironment() {
  // Setting FENK_KEEP_TEST_FILES to any value leaves the files for inspection. A failed removal is
  // ignored and does not throw.
  if (!Root().empty() && std::getenv("FENK_KEEP_TEST_FILES") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(Root(), ignored);
  }
}

}  // namespace fenk::test
