/*
 * Encrypts and decrypts the proxy password with libsodium's secretbox, under a key kept in a file
 * of its own. ProtectPassword and CanProtectPasswords make that file when no key can be read from
 * it; UnprotectPassword only reads it, as a new key could not open a value sealed earlier. All
 * three call sodium_init before they ask for the key, and read the key from disk again on each
 * call. LooksProtected needs no key and judges the form alone.
 */
#include "catalogue/PasswordProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "catalogue/Base64.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "platform/UserFolders.h"

namespace fenk {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key however the function that holds it returns.
struct KeyHolder {
  Key key{};
  // A compiler may drop a plain memset on an object about to die; sodium_memzero is made to stay.
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool ReadKey(const std::string& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  // One byte more than a key, so that a file that is too long shows: 33 bytes read are not 32, and
  // the file is refused.
  std::array<unsigned char, crypto_secretbox_KEYBYTES + 1> buffer{};
  size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  const bool whole = got == key.size();
  if (whole) {
    std::copy_n(buffer.begin(), key.size(), key.begin());
  }
  sodium_memzero(buffer.data(), buffer.size());
  return whole;
}

// A new key is written in full under another name first, then linked into place, so a second
// process making its own key at the same moment cannot leave a half-written or mixed file:
// whichever link comes first wins and both use that key. A key file of the wrong length (it can
// decrypt nothing) is replaced.
bool MakeKey(const std::string& path, Key& key) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || !MakeFolders(path.substr(0, slash), 0700)) {
    return false;
  }
  // Named as every temporary file is, so that one left by a killed process is cleared away.
  const std::string temporary = TemporaryNameFor(path);
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return false;
  }
  KeyHolder fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  bool ok =
      ::write(fd, fresh.key.data(), fresh.key.size()) == static_cast<ssize_t>(fresh.key.size());
  // The key's bytes are flushed before the link gives them their final name. The call stands left
  // of `ok` so that it runs even after a failed write, as does the close below, which would
  // otherwise leak the descriptor.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno != EEXIST) {
      ok = false;
    } else if (!ReadKey(path, key)) {
      ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    }
  }
  ::unlink(temporary.c_str());
  // The key comes from the file and not from `fresh`, which may have lost to another process's
  // link.
  return ok && ReadKey(path, key);
}

bool GetKey(bool create, Key& key) {
  const std::string path = PasswordKeyPath();
  if (path.empty()) {
    return false;
  }
  return ReadKey(path, key) || (create && MakeKey(path, key));
}

}  // namespace

std::string PasswordKeyPath() {
  const std::string folder = UserDataFolder();
  return folder.empty() ? std::string() : folder + "/fenk/proxy-password.key";
}

bool CanProtectPasswords() {
  KeyHolder holder;
  return sodium_init() >= 0 && GetKey(true, holder.key);
}

std::optional<std::u16string> ProtectPassword(std::u16string_view password) {
  KeyHolder holder;
  if (sodium_init() < 0 || !GetKey(true, holder.key)) {
    return std::nullopt;
  }
  std::string plain = TextToBytes(password);
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  // One key must not seal two messages under the same nonce, so each call draws a new one, and the
  // same password gives a different text each time. Three letters make 24 + 16 + 6 = 46 bytes, or
  // 64 Base64 characters.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        holder.key.data());
  sodium_memzero(plain.data(), plain.size());
  const std::string text = Base64Encode(sealed);
  return std::u16string(text.begin(), text.end());
}

bool LooksProtected(std::u16string_view stored) {
  constexpr std::u16string_view kAlphabet =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  if (stored.empty() || stored.find_first_not_of(kAlphabet) != std::u16string_view::npos) {
    return false;
  }
  // The alphabet is checked first because the decoder skips foreign characters instead of failing.
  // 46 bytes less the overhead of 40 leave 6, which is even and passes; "secret" decodes to 4
  // bytes and does not.
  const size_t bytes = Base64Decode(WideToAnsi(stored)).size();
  constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  return bytes > kOverhead && (bytes - kOverhead) % 2 == 0;
}

std::optional<std::u16string> UnprotectPassword(std::u16string_view stored) {
  const std::string sealed = Base64Decode(WideToAnsi(stored));
  // On a shorter value the unsigned subtractions below would wrap round to a huge size.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  KeyHolder holder;
  if (sodium_init() < 0 || !GetKey(false, holder.key)) {
    return std::nullopt;
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const size_t cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, cipherSize, nonce,
                                 holder.key.data()) != 0) {
    return std::nullopt;
  }
  std::u16string password = BytesToText(plain);
  sodium_memzero(plain.data(), plain.size());
  return password;
}

}  // namespace fenk
