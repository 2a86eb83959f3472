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

namespace {

constexpr size_t kRequestFailureCapacity = 512;
constexpr std::u16string_view kRequestFailure =
    u"发送 HTTP 请求失败,请检查网络及代理服务器设置 | URL: ";
constexpr std::u16string_view kPageStatus = u"页面请求失败 (HTTP ";
constexpr std::u16string_view kPhotoFailure = u"图片下载失败 (";

std::u16string Number(long value) { return Utf8ToUtf16(std::to_string(value)); }

}  // namespace

std::u16string RequestFailureLine(std::u16string_view pageAddress) {
  return CutToCapacity(std::u16string(kRequestFailure) + std::u16string(pageAddress),
                       kRequestFailureCapacity);
}

std::u16string PageStatusLine(long status, std::u16string_view pageAddress) {
  return CutToCapacity(
      std::u16string(kPageStatus) + Number(status) + u") | URL: " + std::u16string(pageAddress),
      kRequestFailureCapacity);
}

std::u16string PhotoFailureLine(std::u16string_view reason, std::u16string_view photoAddress) {
  return std::u16string(kPhotoFailure) + std::u16string(reason) + u") | " +
         std::u16string(photoAddress);
}

std::u16string FailedPhotosLine(int32_t count) {
  return u"有 " + Number(count) + u" 张图片下载失败.";
}

bool IsPageFailureLine(std::u16string_view line) {
  return line.starts_with(kRequestFailure) || line.starts_with(kPageStatus);
}

bool IsFailureLine(std::u16string_view line) {
  return IsPageFailureLine(line) || line.starts_with(kPhotoFailure) ||
         (line.starts_with(u"有 ") && line.ends_with(u" 张图片下载失败."));
}

bool IsPhotoLine(std::u16string_view line) {
  return line.starts_with(u"http://") || line.starts_with(u"https://");
}

}  // namespace fenk
