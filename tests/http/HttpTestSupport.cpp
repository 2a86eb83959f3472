/*
 * Helpers for the HTTP tests: text conversion, a port nobody listens on, and objects that change
 * process-wide state and put it back in their destructors. Environment, locale and proxy lookup
 * belong to the whole process, so scopes that overlap must end in reverse order.
 */
#include "tests/http/HttpTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/TextConvert.h"
#include "tests/support/TestEnvironment.h"

namespace fenk::test {

std::u16string Wide(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
// socket never listens and is closed, so a connection to the port should be refused.
uint16_t ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
  if (const char* old = std::getenv(name)) {
    // Copied, because setenv may invalidate the pointer from getenv. Left unset when there was no
    // variable, so that the destructor removes it and does not leave an empty one.
    m_old = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (m_old) {
    ::setenv(m_name.c_str(), m_old->c_str(), 1);
  } else {
    ::unsetenv(m_name.c_str());
  }
}

namespace {

// The folder holding the built locale, or empty when it cannot be built.
const std::string& GbkLocaleFolder() {
  static std::once_flag once;
  static std::string folder;
  // Runs localedef once per process. A failure is remembered as well, so later calls return the
  // empty folder without trying again.
  std::call_once(once, [] {
    const std::string candidate = TestRoot() + "/locales";
    std::filesystem::create_directories(candidate);
    const std::string command =
        "localedef -i zh_CN -f GBK '" + candidate + "/zh_CN.GBK' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      folder = candidate;
    }
  });
  return folder;
}

}  // namespace

// A null locale only asks for the current setting. LOCPATH has to be set before the second
// setlocale, which looks there for the built locale.
ScopedGbkLocale::ScopedGbkLocale() : m_saved(std::setlocale(LC_ALL, nullptr)) {
  const std::string& folder = GbkLocaleFolder();
  if (folder.empty()) {
    return;
  }
  ::setenv("LOCPATH", folder.c_str(), 1);
  m_available = std::setlocale(LC_ALL, "zh_CN.GBK") != nullptr;
}

ScopedGbkLocale::~ScopedGbkLocale() {
  std::setlocale(LC_ALL, m_saved.c_str());
  ::unsetenv("LOCPATH");
}

// The setter hands back the lookup it replaces, which is kept for the destructor.
ScopedUserProxyLookup::ScopedUserProxyLookup(UserProxyLookup lookup)
    : m_previous(SetDefaultUserProxyLookup(std::move(lookup))) {}

ScopedUserProxyLookup::~ScopedUserProxyLookup() {
  SetDefaultUserProxyLookup(std::move(m_previous));
}

}  // namespace fenk::test
