#include "platform/StreamedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/AtomicFile.h"

namespace fenk {

StreamedFile::StreamedFile(int folder, std::string name)
    : m_folder(folder), m_name(std::move(name)) {}

StreamedFile::~StreamedFile() { Discard(); }

bool StreamedFile::Fail() {
  m_error = errno;
  return false;
}

namespace {

constexpr size_t kWriteRun = 128 * 1024;

}  // namespace

bool StreamedFile::Begin() {
  m_size = 0;
  m_error = 0;
  m_pending.clear();
  if (m_fd >= 0) {
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
      return Fail();
    }
    return true;
  }
  // O_EXCL and O_NOFOLLOW: the temporary name is ours alone, and never a link planted there.
  for (int attempt = 0; attempt < 100; ++attempt) {
    m_temporary = TemporaryNameFor(m_name);
    m_fd = ::openat(m_folder, m_temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  m_temporary.clear();
  return Fail();
}

bool StreamedFile::Write(const char* data, size_t length) {
  if (m_fd < 0) {
    errno = EBADF;
    return Fail();
  }
  if (m_pending.size() + length > kWriteRun && !Flush()) {
    return false;
  }
  if (length >= kWriteRun) {
    if (!WriteOut(data, length)) {
      return false;
    }
    m_size += length;
    return true;
  }
  try {
    if (m_pending.capacity() < kWriteRun) {
      m_pending.reserve(kWriteRun);
    }
    m_pending.insert(m_pending.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    // Without room to gather, the piece goes out as it came.
    if (!Flush() || !WriteOut(data, length)) {
      return false;
    }
  }
  m_size += length;
  return true;
}

bool StreamedFile::Flush() {
  if (m_pending.empty()) {
    return true;
  }
  const bool ok = WriteOut(m_pending.data(), m_pending.size());
  m_pending.clear();
  return ok;
}

bool StreamedFile::WriteOut(const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(m_fd, data, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Fail();
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool StreamedFile::Commit() {
  if (m_fd < 0) {
    errno = EBADF;
    return Fail();
  }
  if (!Flush()) {
    Discard();
    return false;
  }
  // No fsync: a photo's bytes reach the disk in the system's own time. What a crash may cost is
  // told by the album's record, whose writes are synced, and a photo found short or cut off is
  // fetched again.
  bool ok = ::close(m_fd) == 0;
  m_fd = -1;
  ok = ok && ::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlinkat(m_folder, m_temporary.c_str(), 0);
    m_temporary.clear();
    errno = error;
    return Fail();
  }
  m_temporary.clear();
  return true;
}

void StreamedFile::Discard() {
  m_pending.clear();
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    ::unlinkat(m_folder, m_temporary.c_str(), 0);
    m_temporary.clear();
  }
}

}  // namespace fenk
