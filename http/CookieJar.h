// The cookies of a cookies file (the Netscape format browsers export), read once for a whole
// run and handed to each connection as it needs them.
//
// libcurl's own jar takes a cookie in time that grows with the cookies it already holds, so a
// file of tens of thousands, loaded into every connection, costs minutes. Here the file is read
// once, in one pass; a connection is given only the cookies for the host it asks, never more
// than libcurl would send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

class CookieJar {
 public:
  // A larger file is refused unread.
  static constexpr uint64_t kMaxFileBytes = 16ull << 20;
  // The most cookies a connection is given for one host: libcurl itself sends at most 150 in a
  // request, and some of those given may not fit a request's path.
  static constexpr size_t kMaxCookiesForHost = 300;

  enum class Result { Read, TooLarge, Unreadable };

  CookieJar() = default;
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // Reads the file, replacing what the jar held. The values are never traced.
  Result Read(const std::string& path);
  // Reads cookies-file text (what Read does with the file's bytes).
  void ReadText(std::string_view text);

  size_t Size() const { return m_cookies.size(); }
  // Lines that are not comments and that libcurl would drop: not seven fields (or six, the
  // value left empty), no name, an expiry that is no number or has passed, a line of 5,000
  // bytes or more, control characters, a "__Secure-" or "__Host-" cookie that breaks its rules.
  int UnusableLines() const { return m_nUnusable; }

  // The cookies for requests to `host`, as cookies-file lines for libcurl: those whose domain
  // is the host or, for a domain cookie, one of its parents; the most specific first (longer
  // path, then longer domain, then longer name, then the file's order), at most
  // kMaxCookiesForHost.
  std::vector<std::string> LinesFor(std::string_view host) const;

 private:
  struct Cookie {
    std::string domain;  // lower case, without a leading dot
    bool tailMatch = false;
    std::string path;
    std::string name;
    std::string line;  // as handed to libcurl
  };

  // The cookie of one line, or nothing when libcurl would drop the line.
  static std::optional<Cookie> Take(std::string_view line, int64_t now);

  std::vector<Cookie> m_cookies;
  int m_nUnusable = 0;
};

}  // namespace fenk
