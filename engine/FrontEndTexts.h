// Lines and addresses that both front ends show the user in the same words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk {

// The program's feedback group and its author's page on the photo site.
std::u16string FeedbackGroupAddress();
std::u16string AuthorPageAddress();

// "下载完成. Fenk 为您下载了 %d 张图片." for the count of a finish word.
std::u16string CompletionLine(uint32_t finishWord);
// The two lines shown for an address of no album kind.
std::u16string InvalidAddressLine();
std::u16string FeedbackLine();
// Shown when a download is asked for while one runs.
std::u16string BusyLine();

// Lines of the album walk that report what went wrong.
std::u16string RequestFailureLine(std::u16string_view pageAddress);
std::u16string PageStatusLine(long status, std::u16string_view pageAddress);
std::u16string PhotoFailureLine(std::u16string_view reason, std::u16string_view photoAddress);
std::u16string FailedPhotosLine(int32_t count);
// Whether a line says that a page could not be had (the album ends there).
bool IsPageFailureLine(std::u16string_view line);
// Whether a line says that a page or a photo could not be had.
bool IsFailureLine(std::u16string_view line);
// Whether a line is the address of a photo whose download was attempted.
bool IsPhotoLine(std::u16string_view line);

}  // namespace fenk
