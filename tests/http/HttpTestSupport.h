// Small helpers the HTTP tests share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/UserProxy.h"

namespace fenk::test {

std::u16string Wide(std::string_view utf8);

// A port on 127.0.0.1 where nothing listens (connections are refused).
uint16_t ClosedPort();

// Sets an environment variable while it lives, then restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// Switches the program to a zh_CN.GBK locale (built once into the test root with localedef)
// while it lives. Available() is false where the locale cannot be built.
class ScopedGbkLocale {
 public:
  ScopedGbkLocale();
  ~ScopedGbkLocale();
  ScopedGbkLocale(const ScopedGbkLocale&) = delete;
  ScopedGbkLocale& operator=(const ScopedGbkLocale&) = delete;
  bool Available() const { return m_available; }

 private:
  std::string m_saved;
  bool m_available = false;
};

// Replaces the proxy configuration new clients ask, while it lives.
class ScopedUserProxyLookup {
 public:
  explicit ScopedUserProxyLookup(UserProxyLookup lookup);
  ~ScopedUserProxyLookup();
  ScopedUserProxyLookup(const ScopedUserProxyLookup&) = delete;
  ScopedUserProxyLookup& operator=(const ScopedUserProxyLookup&) = delete;

 private:
  UserProxyLookup m_previous;
};

}  // namespace fenk::test
