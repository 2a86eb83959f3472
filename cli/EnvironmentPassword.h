// The proxy password fenk-cli takes from the environment variable FENK_PROXY_PASSWORD (never from
// the command line, which every user can read).
#pragma once

#include <string>

namespace fenk {

class EnvironmentPassword {
 public:
  // Takes the password out of the environment: the variable's text is wiped where the
  // environment held it and the variable removed, so neither a child process nor
  // /proc/<pid>/environ sees it. A password taken keeps the process out of core dumps.
  // Call before any other thread runs (it changes the environment).
  EnvironmentPassword();
  // Wipes the password.
  ~EnvironmentPassword();
  EnvironmentPassword(const EnvironmentPassword&) = delete;
  EnvironmentPassword& operator=(const EnvironmentPassword&) = delete;

  // Empty when the variable was unset or empty.
  const std::u16string& Text() const { return m_password; }
  // Whether the variable was set at all (an empty password is a password).
  bool Present() const { return m_bPresent; }

  static constexpr char kVariable[] = "FENK_PROXY_PASSWORD";

 private:
  std::u16string m_password;
  bool m_bPresent = false;
};

}  // namespace fenk
