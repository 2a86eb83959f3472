/*
 * Changes environment variables and restores them on destruction, from a map of the values they
 * had before.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

namespace fenk::test {

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : m_saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

void ScopedEnvironment::Set(const std::string& name, const char* value) {
  // Only the first Set of a name saves its value; a second would otherwise save the test's own.
  // nullopt marks a variable that was unset.
  if (!m_saved.contains(name)) {
    const char* old = std::getenv(name.c_str());
    m_saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value != nullptr) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace fenk::test
