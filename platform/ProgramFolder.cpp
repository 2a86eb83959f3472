#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

namespace fenk {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

}  // namespace

std::optional<std::string> ProgramFolder() {
  if (const char* home = std::getenv("FENK_HOME"); home != nullptr && *home != '\0') {
    return WithoutTrailingSlash(home);
  }
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) {
    return std::nullopt;
  }
  std::string exe(buffer.data(), static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace fenk
