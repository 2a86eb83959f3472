// The user's own proxy configuration, asked when a request cannot be sent directly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

// The proxies for one address, best first, as URLs ("http://host:port", "socks5://host:port")
// or "direct://" for none; nothing when the configuration cannot be read.
using UserProxyLookup =
    std::function<std::optional<std::vector<std::string>>(std::string_view url)>;

// The desktop's configuration through libproxy: desktop settings, automatic-configuration
// scripts and the proxy environment variables.
std::optional<std::vector<std::string>> LibproxyLookup(std::string_view url);

// The lookup new clients use (LibproxyLookup unless replaced). Tests replace it so that no
// client consults the machine; the previous lookup is given back.
UserProxyLookup SetDefaultUserProxyLookup(UserProxyLookup lookup);
UserProxyLookup DefaultUserProxyLookup();

// The proxy URL to send through, taken from a lookup's answer: the first entry naming a proxy
// of a kind libcurl speaks and no longer than the proxy limit; empty for "direct://" first or
// nothing usable.
std::string ChooseUserProxy(const std::vector<std::string>& proxies);

}  // namespace fenk
