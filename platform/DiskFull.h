// Whether a failed write found no room: the disk is full, or the user's quota is used up. Both
// are said to the user as a full disk, which they can do something about.
#pragma once

#include <cerrno>

namespace fenk {

inline bool IsDiskFullError(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace fenk
