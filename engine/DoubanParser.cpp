#include "engine/DoubanParser.h"

#include <sys/stat.h>

#include "engine/AlbumKind.h"
#include "engine/Notifications.h"
#include "platform/TextConvert.h"

namespace fenk {

CqDoubanParser::CqDoubanParser() = default;
CqDoubanParser::~CqDoubanParser() = default;

void CqDoubanParser::SetNotifyTarget(NotifyTargetPtr target) {
  std::lock_guard lock(m_csTarget);
  m_pNotifyTarget = std::move(target);
}

bool CqDoubanParser::Post(Notification notification) const {
  NotifyTargetPtr target;
  {
    std::lock_guard lock(m_csTarget);
    target = m_pNotifyTarget;
  }
  return target && target->Post(std::move(notification));
}

bool CqDoubanParser::SetStorageFolder(const char16_t* path) {
  if (path == nullptr || *path == u'\0') {
    return false;
  }
  struct stat info {};
  if (::stat(Utf16ToUtf8(path).c_str(), &info) != 0) {
    return false;
  }
  m_strStorageFolder = path;
  return true;
}

void CqDoubanParser::SetProxy(const char16_t* server, const char16_t* user,
                              const char16_t* password) {
  if (server != nullptr) {
    m_strProxy = server;
  }
  if (user != nullptr) {
    m_strProxyUser = user;
    if (password != nullptr) {
      m_strProxyPassword = password;
    }
  }
}

int CqDoubanParser::ProcessPage(const char16_t* address, std::u16string& next) {
  (void)next;
  if (address == nullptr) {
    return -1;
  }
  m_hCancelEvent.ResetEvent();
  if (ClassifyAlbumAddress(address) == ALBUM_KIND_NONE) {
    Post(Notification{WMU_INVALID_ALBUM_ADDRESS, 0, std::monostate{}});
    return -1;
  }
  // Fetching and parsing the page arrive with the HTTP client.
  return 0;
}

}  // namespace fenk
