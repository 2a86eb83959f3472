// What a user typed or pasted, made into the address a download starts with. Both front ends
// hand their text to the download controller, which tidies it here: the way users paste
// addresses (blanks and line ends around them, no scheme, a box's own "http://" left in front)
// must not reach the network as a request that cannot succeed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// `typed` without the blanks around it (the ideographic space of a Chinese input method among
// them); a bare "http://" left in front of a pasted address that names its own scheme dropped;
// "https://" put before an address that names no scheme (the site is served over https).
// Nullopt when nothing but a scheme, or nothing at all, is left.
std::optional<std::u16string> TidyAlbumAddress(std::u16string_view typed);

}  // namespace fenk
