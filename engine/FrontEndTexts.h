// Lines and addresses that both front ends show the user in the same words.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace fenk
