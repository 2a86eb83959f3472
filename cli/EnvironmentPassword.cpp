/*
 * Moves the proxy password from the environment into a UTF-16 member at construction and wipes
 * that member at destruction.
 */
#include "cli/EnvironmentPassword.h"

#include <cstdlib>
#include <cstring>

#include "platform/SecretMemory.h"
#include "platform/TextConvert.h"

namespace fenk {

EnvironmentPassword::EnvironmentPassword() {
  char* value = std::getenv(kVariable);
  if (value == nullptr) {
    return;
  }
  m_bPresent = true;
  const size_t length = std::strlen(value);
  if (length > 0) {
    KeepOutOfCoreDumps();
    m_password = Utf8ToUtf16(std::string_view(value, length));
  }
  // Wiped before unsetenv, after which the text is no longer reachable by name.
  WipeBytes(value, length);
  ::unsetenv(kVariable);
}

EnvironmentPassword::~EnvironmentPassword() { WipeText(m_password); }

}  // namespace fenk
