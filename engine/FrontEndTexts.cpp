#include "engine/FrontEndTexts.h"

#include "engine/AlbumKind.h"
#include "engine/Notifications.h"
#include "platform/TextConvert.h"

namespace fenk {

std::u16string FeedbackGroupAddress() {
  return u"http://www." + std::u16string(SiteDomain()) + u"/group/fenk/";
}

std::u16string AuthorPageAddress() {
  return u"http://www." + std::u16string(SiteDomain()) + u"/people/qm/";
}

std::u16string CompletionLine(uint32_t finishWord) {
  const std::u16string count = Utf8ToUtf16(std::to_string(finishWord & FINISH_COUNT_MASK));
  return u"下载完成. Fenk 为您下载了 " + count + u" 张图片.";
}

std::u16string InvalidAddressLine() { return u"检测到无效的相册地址(URL)."; }

std::u16string FeedbackLine() {
  return u"如遇到无法下载的相册地址,请到fenk小组反馈问题. " + FeedbackGroupAddress();
}

std::u16string BusyLine() { return u"fenk 正在下载. 请等待当前相册下载完成后再开始新的下载. "; }

}  // namespace fenk
