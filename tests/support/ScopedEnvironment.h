// Environment variables changed for one test and put back as they were when it ends.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace fenk::test {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets `name` to `value`, or unsets it for a null value.
  void Set(const std::string& name, const char* value);
  void Set(const std::string& name, const std::string& value) { Set(name, value.c_str()); }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;  // as they were before the first Set
};

}  // namespace fenk::test
