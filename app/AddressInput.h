// What the address box holds, made into the address a download starts with: the way users
// paste addresses (blanks and line ends around them, no scheme, the box's own "http://" left
// alone) must not reach the network as a request that cannot succeed.
#pragma once

#include <QString>
#include <optional>

namespace fenk {

// Said in the information pane when the box holds no address.
inline constexpr char16_t kEnterAddressLine[] = u"请输入相册地址.";

// The address to download: `typed` without the blanks around it, with "https://" before an
// address that names no scheme (the site is served over https). Nullopt when nothing but a
// scheme (or nothing at all) is left.
std::optional<QString> TidyAlbumAddress(const QString& typed);

}  // namespace fenk
