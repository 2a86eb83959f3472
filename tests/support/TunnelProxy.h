// A proxy for https addresses in tests: it takes CONNECT requests on 127.0.0.1, wants Basic
// credentials, answers 407 to a request without the right ones and otherwise opens the tunnel
// to one local port (whatever host the request names), relaying bytes both ways.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fenk::test {

class TunnelProxy {
 public:
  // Tunnels go to 127.0.0.1:`targetPort`; 0 refuses every request with 407.
  TunnelProxy(std::string user, std::string password, uint16_t targetPort = 0);
  ~TunnelProxy();
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;

  // "127.0.0.1:<port>"
  std::string ProxyText() const;

  struct Seen {
    std::string requestLine;    // "CONNECT www.douban.com:443 HTTP/1.1"
    std::string authorization;  // the Proxy-Authorization header's value, empty when absent
    int status = 0;             // 200 or 407
  };
  std::vector<Seen> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace fenk::test
