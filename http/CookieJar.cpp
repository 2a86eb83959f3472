/*
 * Loads a cookies file into a list of usable cookies and picks the lines that apply to one host.
 * Read bounds and loads the file, ReadText splits it into lines, and Take parses or refuses each
 * line; LinesFor then matches a host against what was kept. A cookie holds its file line
 * unchanged, while its parsed fields serve for replacing, matching and ordering. Each ReadText
 * starts the list afresh, and stored lines are wiped before they are dropped or replaced.
 */
#include "http/CookieJar.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

#include "platform/AsciiCase.h"
#include "platform/SecretMemory.h"

namespace fenk {
namespace {

// libcurl reads a cookies file in lines of fewer bytes than this; a longer one is dropped.
constexpr size_t kLongestLine = 5000;

// Splits at tabs as libcurl does: runs of tabs count as one, so an empty field is no field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t tab = line.find('\t', at);
    const size_t end = tab == std::string_view::npos ? line.size() : tab;
    // "a\t\tb" gives "a" and "b": the second tab ends an empty field, which is passed over.
    if (end > at) {
      fields.push_back(line.substr(at, end - at));
    }
    at = end + 1;
  }
  return fields;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // controls.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
  });
}

bool IsTrue(std::string_view field) { return EqualIgnoringAsciiCase(field, "TRUE"); }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower;
}

}  // namespace

CookieJar::~CookieJar() {
  for (Cookie& cookie : m_cookies) {
    WipeText(cookie.line);
  }
}

CookieJar::Result CookieJar::Read(const std::string& path) {
  struct stat info {};
  // A failure here or below returns before ReadText, so the cookies already held stay as they
  // were.
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    return Result::Unreadable;
  }
  if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
    return Result::TooLarge;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return Result::Unreadable;
  }
  // Read with a bound all the same: the file may grow between the look and the read.
  std::string text(kMaxFileBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the stream's fail state, so the count of bytes read
  // decides, not the state.
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.size() > kMaxFileBytes) {
    WipeText(text);
    return Result::TooLarge;
  }
  ReadText(text);
  WipeText(text);
  return Result::Read;
}

void CookieJar::ReadText(std::string_view text) {
  for (Cookie& cookie : m_cookies) {
    WipeText(cookie.line);
  }
  m_cookies.clear();
  m_nUnusable = 0;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // A cookie of the same domain, path and name as an earlier one replaces it, as in libcurl.
  std::map<std::tuple<std::string, bool, std::string, std::string>, size_t> known;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // Comments are skipped; "#HttpOnly_" starts a cookie of its own in this format.
    if (line.empty() || (line[0] == '#' && !line.starts_with("#HttpOnly_"))) {
      continue;
    }
    std::optional<Cookie> cookie = Take(line, now);
    if (!cookie) {
      ++m_nUnusable;
      continue;
    }
    // The key is built before the cookie is moved from. It includes tailMatch, so a host-only
    // cookie and a subdomain-wide one of the same name both stay.
    auto key = std::make_tuple(cookie->domain, cookie->tailMatch, cookie->path, cookie->name);
    if (const auto found = known.find(key); found != known.end()) {
      WipeText(m_cookies[found->second].line);
      // The newcomer takes the old slot, so the indexes in `known` stay valid.
      m_cookies[found->second] = std::move(*cookie);
    } else {
      known.emplace(std::move(key), m_cookies.size());
      m_cookies.push_back(std::move(*cookie));
    }
  }
}

std::optional<CookieJar::Cookie> CookieJar::Take(std::string_view line, int64_t now) {
  if (line.size() >= kLongestLine || HasControl(line)) {
    return std::nullopt;
  }
  std::string_view body = line;
  if (body.starts_with("#HttpOnly_")) {
    body.remove_prefix(10);
  }
  std::vector<std::string_view> fields = Fields(body);
  // A line without its path field: the path is "/" and the rest moves up.
  if (fields.size() >= 3 && (IsTrue(fields[2]) || EqualIgnoringAsciiCase(fields[2], "FALSE"))) {
    fields.insert(fields.begin() + 2, "/");
  }
  // Fields drops an empty value, so a cookie without one arrives a field short.
  if (fields.size() == 6) {
    fields.push_back("");  // no value
  }
  if (fields.size() != 7) {
    return std::nullopt;
  }
  std::string_view domain = fields[0];
  bool tailMatch = IsTrue(fields[1]);
  if (domain.starts_with('.')) {
    domain.remove_prefix(1);
    // A leading dot outweighs a FALSE in the second field.
    tailMatch = true;
  }
  const std::string_view path = fields[2];
  const bool secure = IsTrue(fields[3]);
  int64_t expires = 0;
  const auto [end, error] =
      std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), expires);
  const std::string_view name = fields[5];
  // The number must fill its whole field, so "12x" is refused. An expiry of 0 never counts as
  // past. Fields yields no empty path, so path[0] exists.
  if (domain.empty() || error != std::errc() || end != fields[4].data() + fields[4].size() ||
      (expires != 0 && expires < now) || name.empty() || path[0] != '/') {
    return std::nullopt;
  }
  if ((name.starts_with("__Secure-") && !secure) ||
      (name.starts_with("__Host-") && (!secure || path != "/" || tailMatch))) {
    return std::nullopt;
  }
  Cookie cookie;
  cookie.domain = Lower(domain);
  cookie.tailMatch = tailMatch;
  cookie.path = path;
  cookie.name = name;
  // The whole line is kept, "#HttpOnly_" included, not the shortened body.
  cookie.line = std::string(line);
  return cookie;
}

std::vector<std::string> CookieJar::LinesFor(std::string_view host) const {
  const std::string lower = Lower(host);
  std::vector<const Cookie*> matching;
  for (const Cookie& cookie : m_cookies) {
    const bool exact = lower == cookie.domain;
    // For "example.com", host "a.example.com" has a dot at 13 - 11 - 1 = 1 and matches;
    // "badexample.com" has 'd' at 2 and does not. The size test keeps that index from wrapping.
    const bool parent = cookie.tailMatch && lower.size() > cookie.domain.size() &&
                        lower.ends_with(cookie.domain) &&
                        lower[lower.size() - cookie.domain.size() - 1] == '.';
    if (exact || parent) {
      matching.push_back(&cookie);
    }
  }
  // Longer paths come first, then longer domains and names, so the cut below drops the least
  // specific; ties keep their stored order.
  std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    return std::make_tuple(a->path.size(), a->domain.size(), a->name.size()) >
           std::make_tuple(b->path.size(), b->domain.size(), b->name.size());
  });
  if (matching.size() > kMaxCookiesForHost) {
    matching.resize(kMaxCookiesForHost);
  }
  std::vector<std::string> lines;
  lines.reserve(matching.size());
  for (const Cookie* cookie : matching) {
    lines.push_back(cookie->line);
  }
  return lines;
}

}  // namespace fenk
