/*
 * Turns the text of one collection page into the album addresses it links and the address of the
 * page after it. ParseCollectionPage searches a lower-case copy for attribute names and cuts their
 * values from the original at the same offsets. Each href passes through ResolveLink, then
 * AlbumKey, which drops what is no album and yields the key that removes repeats. The next page is
 * sought separately, in link tags and then in the paginator's span. Nothing is kept between calls,
 * so repeats across pages are left to the caller.
 */
#include "engine/CollectionPage.h"

#include <set>
#include <utility>

#include "engine/AlbumKind.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// Changes bytes one for one and never the length, because offsets found in the lowered page are
// used on the original.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

std::string DecodeAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("&amp;")) {
      out += '&';
      // With the loop's own step this passes the five bytes of "&amp;". The result is not decoded
      // again: "&amp;amp;" becomes "&amp;".
      i += 4;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of the attribute whose name-and-equals sign starts at `at` ("href=" then a quoted
// or bare value); `end` receives where the value ends.
std::string_view AttributeValue(std::string_view page, size_t valueAt, size_t& end) {
  if (valueAt >= page.size()) {
    end = page.size();
    return {};
  }
  const char quote = page[valueAt];
  if (quote == '"' || quote == '\'') {
    const size_t close = page.find(quote, valueAt + 1);
    if (close == std::string_view::npos) {
      end = page.size();
      return {};
    }
    end = close + 1;
    return page.substr(valueAt + 1, close - valueAt - 1);
  }
  end = page.find_first_of(" \t\r\n>", valueAt);
  if (end == std::string_view::npos) {
    end = page.size();
  }
  return page.substr(valueAt, end - valueAt);
}

// Where the attribute `name` (with its "=") begins inside [from, to), as a whole attribute name.
size_t FindAttribute(std::string_view lowerPage, std::string_view name, size_t from, size_t to) {
  for (size_t at = lowerPage.find(name, from); at != std::string_view::npos && at < to;
       at = lowerPage.find(name, at + 1)) {
    // Whitespace must come before the name, so the "href=" inside "data-href=" is passed over.
    if (at == 0 || lowerPage[at - 1] == ' ' || lowerPage[at - 1] == '\t' ||
        lowerPage[at - 1] == '\n' || lowerPage[at - 1] == '\r') {
      return at;
    }
  }
  return std::string_view::npos;
}

// The album's identity: its kind and number, so that two spellings of one album count once.
std::string AlbumKey(const std::string& address) {
  const std::u16string wide = Utf8ToUtf16(address);
  const AlbumKind kind = ClassifyAlbumAddress(wide.c_str());
  if (kind == ALBUM_KIND_NONE) {
    return {};
  }
  const std::u16string id = AlbumId(wide);
  // An album without a number is keyed by its whole address, so two spellings of it count as two.
  return std::to_string(kind) + ":" + (id.empty() ? address : Utf16ToUtf8(id));
}

// The `<link rel="next" href="…">` of the page's head.
std::string LinkRelNext(std::string_view page, std::string_view lower, std::string_view base) {
  for (size_t tag = lower.find("<link"); tag != std::string_view::npos;
       tag = lower.find("<link", tag + 1)) {
    const size_t close = lower.find('>', tag);
    if (close == std::string_view::npos) {
      break;
    }
    const size_t rel = FindAttribute(lower, "rel=", tag, close);
    if (rel == std::string_view::npos) {
      continue;
    }
    size_t end = 0;
    // Read from the lowered page, so "NEXT" matches too; a list such as "next nofollow" does not.
    if (AttributeValue(lower, rel + 4, end) != "next") {
      continue;
    }
    const size_t href = FindAttribute(lower, "href=", tag, close);
    if (href != std::string_view::npos) {
      return ResolveLink(AttributeValue(page, href + 5, end), base);
    }
  }
  return {};
}

// The paginator's own next link: `<span class="next">…<a href="…">` before the span ends.
std::string SpanNext(std::string_view page, std::string_view lower, std::string_view base) {
  const size_t span = lower.find("<span class=\"next\">");
  if (span == std::string_view::npos) {
    return {};
  }
  const size_t close = lower.find("</span>", span);
  // The span's end bounds the search: on a last page, whose span holds no link, a later href would
  // otherwise pass for the next page.
  const size_t href = FindAttribute(lower, "href=", span, close);
  if (href == std::string_view::npos) {
    return {};
  }
  size_t end = 0;
  return ResolveLink(AttributeValue(page, href + 5, end), base);
}

}  // namespace

std::string ResolveLink(std::string_view rawLink, std::string_view base) {
  std::string link = DecodeAmpersands(rawLink);
  while (!link.empty() && (link.front() == ' ' || link.front() == '\t' || link.front() == '\n')) {
    link.erase(0, 1);
  }
  while (!link.empty() && (link.back() == ' ' || link.back() == '\t' || link.back() == '\n')) {
    link.pop_back();
  }
  const std::string lower = AsciiLower(link);
  if (link.empty() || link.front() == '#' || lower.starts_with("javascript:") ||
      lower.starts_with("mailto:")) {
    return {};
  }
  if (lower.starts_with("http://") || lower.starts_with("https://")) {
    return link;
  }
  const size_t scheme = base.find("://");
  if (scheme == std::string_view::npos) {
    return {};
  }
  if (link.starts_with("//")) {
    return std::string(base.substr(0, scheme + 1)) + link;
  }
  const size_t pathAt = base.find('/', scheme + 3);
  const std::string_view origin = base.substr(0, pathAt);
  if (link.front() == '/') {
    return std::string(origin) + link;
  }
  const std::string_view withoutFragment = base.substr(0, base.find('#'));
  const std::string_view withoutQuery = withoutFragment.substr(0, withoutFragment.find('?'));
  if (link.front() == '?') {
    return std::string(withoutQuery) + link;
  }
  // Without a path, the last slash of the base would be the one in "://".
  if (pathAt == std::string_view::npos) {
    return std::string(origin) + "/" + link;
  }
  return std::string(withoutQuery.substr(0, withoutQuery.rfind('/') + 1)) + link;
}

CollectionPage ParseCollectionPage(std::string_view page, std::string_view pageAddress) {
  page = page.substr(0, page.find('\0'));
  const std::string lowerText = AsciiLower(page);
  const std::string_view lower = lowerText;
  CollectionPage result;
  std::set<std::string> seen;
  for (size_t at = FindAttribute(lower, "href=", 0, lower.size()); at != std::string_view::npos;
       at = FindAttribute(lower, "href=", at + 5, lower.size())) {
    size_t end = 0;
    const std::string address = ResolveLink(AttributeValue(page, at + 5, end), pageAddress);
    if (address.empty()) {
      continue;
    }
    // Links to one album that differ only in their fragment share a key; the first spelling met is
    // the one listed.
    const std::string key = AlbumKey(address.substr(0, address.find('#')));
    if (!key.empty() && seen.insert(key).second) {
      result.albums.push_back(address.substr(0, address.find('#')));
    }
  }
  // Also empty when the link tag's href resolves to nothing, so the span still gets its turn.
  result.next = LinkRelNext(page, lower, pageAddress);
  if (result.next.empty()) {
    result.next = SpanNext(page, lower, pageAddress);
  }
  return result;
}

}  // namespace fenk
