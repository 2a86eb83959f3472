/*
 * Tells a security check or login page from an album page, by the host of its address or by a
 * captcha form in its text. Both tests ignore ASCII case.
 */
#include "engine/SiteWall.h"

#include <string>

#include "engine/AlbumKind.h"
#include "engine/ImageTag.h"
#include "engine/PageParser.h"
#include "platform/AsciiCase.h"

namespace fenk {
namespace {

constexpr size_t npos = std::string_view::npos;
// The longest form tag read, so a page of unclosed tags is not read over and over.
constexpr size_t kMaxFormTagBytes = 4096;

}  // namespace

bool IsWallAddress(std::string_view address) {
  const std::optional<std::string_view> found = AbsoluteAddressHost(address);
  if (!found) {
    return false;
  }
  const std::string_view host = *found;
  std::string domain;
  for (const char16_t c : SiteDomain()) {
    domain += static_cast<char>(c);
  }
  for (const char* wall : {"sec.", "accounts."}) {
    const std::string wallHost = wall + domain;
    // Equal length plus a match at 0 means the whole host is equal; a longer host that merely
    // contains the wall's name does not count.
    if (host.size() == wallHost.size() && FindIgnoringAsciiCase(host, wallHost) == 0) {
      return true;
    }
  }
  return false;
}

bool HasCaptchaForm(std::string_view page) {
  for (size_t at = FindIgnoringAsciiCase(page, "<form"); at != npos;
       at = FindIgnoringAsciiCase(page, "<form", at + 5)) {
    const std::string_view window = page.substr(at, kMaxFormTagBytes);
    // Without a ">" the find gives npos and substr keeps the whole window, so an unclosed tag is
    // searched for up to 4096 bytes.
    const std::string_view tag = window.substr(0, window.find('>'));
    for (const char* name : {"id", "name"}) {
      if (FindIgnoringAsciiCase(AttributeValue(tag, name), "captcha") != npos) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace fenk
