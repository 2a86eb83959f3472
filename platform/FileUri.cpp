#include "platform/FileUri.h"

namespace fenk {
namespace {

bool KeptInPath(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
      (byte >= '0' && byte <= '9')) {
    return true;
  }
  // The characters a path may carry unescaped in GLib's table; ";" is not among them, though
  // RFC 3986 would allow it.
  constexpr std::string_view kKept = "-._~!$&'()*+,=:@/";
  return kKept.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string FileUriOfPath(std::string_view absolutePath) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  uri.reserve(uri.size() + absolutePath.size() * 3);
  for (const char c : absolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    if (KeptInPath(byte)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

}  // namespace fenk
