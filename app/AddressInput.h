// What the address box holds, made into the address a download starts with. The tidying is the
// engine's (engine/AlbumAddress), the same for both front ends; the window uses it to show the
// address that is downloaded and to ask about an address it knows.
#pragma once

#include <QString>
#include <optional>

namespace fenk {

// Said in the information pane when the box holds no address.
inline constexpr char16_t kEnterAddressLine[] = u"请输入相册地址.";  // as EnterAddressLine()

// The address to download, as TidyAlbumAddress of the engine makes it.
std::optional<QString> TidyAlbumAddress(const QString& typed);

}  // namespace fenk
