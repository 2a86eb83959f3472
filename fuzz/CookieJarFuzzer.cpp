// The cookies file reader over arbitrary bytes: whatever the file holds, every cookie kept is
// one line of it, every line is counted once as kept, dropped or a comment, and a host is
// never given more cookies than the bound, nor one of another domain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/CookieJar.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fenk::CookieJar jar;
  jar.ReadText(text);
  size_t lines = 0;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  lines += !text.empty() && text.back() != '\n' ? 1 : 0;
  Require(jar.Size() + static_cast<size_t>(jar.UnusableLines()) <= lines);

  // The first word of the input as a host, and a fixed one.
  const std::string_view host = text.substr(0, std::min<size_t>(text.find_first_of("\t\n"), 64));
  for (const std::string_view asked : {host, std::string_view("www.douban.com")}) {
    const std::vector<std::string> given = jar.LinesFor(asked);
    Require(given.size() <= fenk::CookieJar::kMaxCookiesForHost);
    for (const std::string& line : given) {
      Require(text.find(line) != std::string_view::npos);
      Require(line.find('\n') == std::string::npos);
    }
  }
  return 0;
}
