/*
 * Marks the process through prctl, and overwrites secrets in place before their buffers are
 * emptied or reused.
 */
#include "platform/SecretMemory.h"

#include <sodium.h>
#include <sys/prctl.h>

namespace fenk {

void KeepOutOfCoreDumps() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

bool IsKeptOutOfCoreDumps() { return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0; }

void WipeBytes(void* data, size_t size) {
  if (data != nullptr && size > 0) {
    sodium_memzero(data, size);
  }
}

void WipeText(std::u16string& text) {
  WipeBytes(text.data(), text.capacity() * sizeof(char16_t));
  text.clear();
}

void WipeText(std::string& text) {
  WipeBytes(text.data(), text.capacity());
  text.clear();
}

void MoveSecret(std::u16string& to, std::u16string& from) {
  if (&to == &from) {
    return;
  }
  // Wiped before assign, which may free this buffer for a larger one and leave the old value in
  // freed memory.
  WipeText(to);
  to.assign(from);
  WipeText(from);
}

}  // namespace fenk
