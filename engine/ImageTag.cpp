/*
 * Finds image tags by plain text search and turns their src into a photo address. FindImageTag
 * locates a tag, passes its text to AttributeValue and the value to PhotoAddressOfSource; an empty
 * string means no usable address at each step.
 */
#include "engine/ImageTag.h"

#include "engine/PageParser.h"
#include "platform/AsciiCase.h"

namespace fenk {
namespace {

constexpr size_t npos = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

}  // namespace

ImageTag FindImageTag(std::string_view page, size_t from) {
  ImageTag tag;
  for (size_t at = page.find("<img", from); at != npos; at = page.find("<img", at + 4)) {
    const size_t after = at + 4;
    if (after < page.size() && (IsSpace(page[after]) || page[after] == '/' || page[after] == '>')) {
      tag.at = at;
      break;
    }
  }
  if (tag.at == npos) {
    return tag;
  }
  // A tag that does not close within the window keeps its position and this flag and merely has no
  // address, so a caller can still go on from it.
  tag.writtenOldWay = page.compare(tag.at, 9, "<img src=") == 0;
  const std::string_view window = page.substr(tag.at, kMaxImageTagBytes);
  const size_t close = window.find('>');
  if (close != npos) {
    tag.address = PhotoAddressOfSource(AttributeValue(window.substr(0, close), "src"));
  }
  return tag;
}

std::string AttributeValue(std::string_view tag, std::string_view name) {
  for (size_t at = FindIgnoringAsciiCase(tag, name); at != npos;
       at = FindIgnoringAsciiCase(tag, name, at + 1)) {
    size_t pos = at + name.size();
    // In data-src="x" src="y" the first match follows a hyphen and is passed over, so the result
    // is y. Testing for 0 first keeps the index from wrapping.
    if (at == 0 || !IsSpace(tag[at - 1])) {
      continue;
    }
    while (pos < tag.size() && IsSpace(tag[pos])) {
      ++pos;
    }
    if (pos >= tag.size() || tag[pos] != '=') {
      continue;
    }
    ++pos;
    while (pos < tag.size() && IsSpace(tag[pos])) {
      ++pos;
    }
    if (pos >= tag.size()) {
      return {};
    }
    if (tag[pos] == '"' || tag[pos] == '\'') {
      const size_t end = tag.find(tag[pos], pos + 1);
      return end == npos ? std::string() : std::string(tag.substr(pos + 1, end - pos - 1));
    }
    size_t end = pos;
    while (end < tag.size() && !IsSpace(tag[end])) {
      ++end;
    }
    if (end == tag.size() && end > pos && tag[end - 1] == '/') {
      --end;  // the "/" of a tag closed "... />"
    }
    return std::string(tag.substr(pos, end - pos));
  }
  return {};
}

std::string PhotoAddressOfSource(std::string_view source) {
  for (const char c : source) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, and addresses
    // holding UTF-8 would be refused as control characters.
    if (IsSpace(c) || c == '"' || c == '\'' || c == '<' || c == '>' ||
        static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return {};
    }
  }
  if (source.starts_with("http://") || source.starts_with("https://")) {
    return std::string(source);
  }
  if (source.starts_with("//") && source.size() > 2) {
    return "https:" + std::string(source);
  }
  return {};
}

bool IsImageHostAddress(std::string_view address) {
  const std::optional<std::string_view> found = AbsoluteAddressHost(address);
  if (!found) {
    return false;
  }
  const std::string_view host = *found;
  constexpr std::string_view kDomain = FENK_IMAGE_DOMAIN;
  // The dot keeps look-alike names out: for a domain a.com, x.a.com passes and xa.com does not.
  return host == kDomain || (host.size() > kDomain.size() && host.ends_with(kDomain) &&
                             host[host.size() - kDomain.size() - 1] == '.');
}

}  // namespace fenk
