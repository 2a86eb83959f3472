// The site's walls: after some pages, or for an album that wants a signed-in user, the site
// answers with its security check or its login page instead of the album. No later page of the
// album can be had until the user has passed it in a browser.
#pragma once

#include <string_view>

namespace fenk {

// An address on the site's security-check host or its login host.
bool IsWallAddress(std::string_view address);

// A page that carries a captcha form: a "<form" tag whose id or name holds "captcha".
bool HasCaptchaForm(std::string_view page);

}  // namespace fenk
