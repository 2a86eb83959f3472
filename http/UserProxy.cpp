/*
 * Keeps one replaceable proxy lookup for the whole process and picks a usable proxy from a
 * lookup's answer. A mutex guards the stored function, which starts as LibproxyLookup;
 * ChooseUserProxy needs no lock and works only on the list it is given.
 */
#include "http/UserProxy.h"

#include <proxy.h>

#include <mutex>

#include "http/MessageText.h"

namespace fenk {
namespace {

struct LookupHolder {
  std::mutex mutex;
  UserProxyLookup lookup = LibproxyLookup;
};

LookupHolder& Holder() {
  static LookupHolder holder;
  return holder;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<std::vector<std::string>> LibproxyLookup(std::string_view url) {
  // A factory per question: questions come only after a failed send, and a fresh factory
  // sees the configuration as it is now.
  pxProxyFactory* factory = px_proxy_factory_new();
  if (factory == nullptr) {
    return std::nullopt;
  }
  const std::string address(url);
  char** proxies = px_proxy_factory_get_proxies(factory, address.c_str());
  if (proxies == nullptr) {
    px_proxy_factory_free(factory);
    return std::nullopt;
  }
  std::vector<std::string> result;
  for (char** entry = proxies; *entry != nullptr; ++entry) {
    result.emplace_back(*entry);
  }
  // The strings were copied into the result above, so libproxy's own list can be freed here.
  px_proxy_factory_free_proxies(proxies);
  px_proxy_factory_free(factory);
  return result;
}

UserProxyLookup SetDefaultUserProxyLookup(UserProxyLookup lookup) {
  LookupHolder& holder = Holder();
  std::lock_guard lock(holder.mutex);
  // After the swap the parameter holds the previous lookup, ready to be returned.
  std::swap(holder.lookup, lookup);
  return lookup;
}

UserProxyLookup DefaultUserProxyLookup() {
  LookupHolder& holder = Holder();
  std::lock_guard lock(holder.mutex);
  // The copy is made under the lock, so the caller can run it later without holding the mutex.
  return holder.lookup;
}

std::string ChooseUserProxy(const std::vector<std::string>& proxies) {
  static constexpr std::string_view kKinds[] = {"http://",    "https://",  "socks4://",
                                                "socks4a://", "socks5://", "socks5h://"};
  for (const std::string& proxy : proxies) {
    // This entry ends the search even when proxies follow it; unusable entries before it are
    // simply skipped.
    if (StartsWith(proxy, "direct://")) {
      return {};
    }
    if (proxy.size() > kMaxProxyLength) {
      continue;
    }
    for (std::string_view kind : kKinds) {
      if (StartsWith(proxy, kind) && proxy.size() > kind.size()) {
        return proxy;
      }
    }
  }
  return {};
}

}  // namespace fenk
