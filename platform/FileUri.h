// The "file://" URI of a local path, escaped byte for byte the way GLib's g_filename_to_uri
// escapes it. The desktop's shared thumbnail cache names each thumbnail by the MD5 of this very
// string, so one escaped character of difference means a thumbnail nobody else finds.
#pragma once

#include <string>
#include <string_view>

namespace fenk {

// `absolutePath` is the path's bytes as the file system holds them (UTF-8 here), starting with
// "/". Letters, digits and - . _ ~ ! $ & ' ( ) * + , = : @ / stay as they are; every other byte,
// ";" "#" "%" "[" "]" and each byte of a non-ASCII character included, becomes %XX with
// upper-case hex digits.
std::string FileUriOfPath(std::string_view absolutePath);

}  // namespace fenk
