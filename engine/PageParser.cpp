#include "engine/PageParser.h"

#include "engine/ImageTag.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kTitleUnits = 511;
constexpr size_t kLinkShownBytes = 500;

std::string_view UpToNul(std::string_view page) { return page.substr(0, page.find('\0')); }

}  // namespace

size_t HostStart(std::string_view address, size_t from, size_t* schemeAt) {
  // One pass for both schemes: looking for each on its own would read to the end of a long
  // page for the one that is not there, once for every entry that asks.
  for (size_t at = address.find("http", from); at != npos; at = address.find("http", at + 1)) {
    const std::string_view rest = address.substr(at + 4);
    const size_t scheme = rest.starts_with("://") ? 7 : rest.starts_with("s://") ? 8 : 0;
    if (scheme != 0) {
      if (schemeAt != nullptr) {
        *schemeAt = at;
      }
      return at + scheme;
    }
  }
  if (schemeAt != nullptr) {
    *schemeAt = npos;
  }
  return 0;
}

std::optional<std::string_view> AbsoluteAddressHost(std::string_view address) {
  size_t schemeAt = npos;
  const size_t start = HostStart(address, 0, &schemeAt);
  if (schemeAt != 0) {
    return std::nullopt;
  }
  const std::string_view host = address.substr(start, address.find_first_of("/?#", start) - start);
  return host.substr(0, host.find(':'));
}

std::optional<std::u16string> ExtractTitle(std::string_view page) {
  page = UpToNul(page);
  const size_t open = page.find("<h1>");
  const size_t close = page.find("</h1>");
  if (open == npos || close == npos || close < open + 4) {
    return std::nullopt;
  }
  std::u16string title = Utf8ToUtf16(page.substr(open + 4, close - (open + 4)));
  if (title.size() > kTitleUnits) {
    title.clear();
  }
  return title;
}

int CollectPhotos(std::string& page, std::string_view marker,
                  const std::function<bool()>& cancelled,
                  const std::function<void(const std::string& address)>& photoStep) {
  page.resize(UpToNul(page).size());
  int count = 0;
  // The first image tag after an entry tells its form: written "<img src=" with an image off
  // the image hosts, the entry is of the old form and takes the first "<img src=" address after
  // it, wherever that lies; otherwise it is of today's form and takes the `src` of that tag,
  // only when the tag lies inside the entry (before the next marker).
  //
  // The tags an entry finds are the first after it, so every entry before them finds the same:
  // they are looked up once, not once per entry (a page of many entries and a late image or
  // none would cost entries x page length). Turning "thumb" into "photo" inside an address can
  // neither make nor break a tag, a scheme or a quote, so what was found stays valid.
  ImageTag tag;
  bool oldForm = false;
  bool schemeLooked = false;
  size_t scheme = npos, quote = npos;
  size_t entry = page.find(marker);
  while (entry != npos) {
    if (cancelled && cancelled()) {
      break;
    }
    if (tag.at == npos || entry > tag.at) {
      tag = FindImageTag(page, entry);
      if (tag.at == npos) {
        break;  // no later entry can have an image either
      }
      oldForm = tag.writtenOldWay && !IsImageHostAddress(tag.address);
      // The first scheme after this image is the one found after an earlier image, unless that
      // lies before this image: old-form entries without an address of their own would
      // otherwise each read on to a far address or to the end of the page.
      if (oldForm && (!schemeLooked || (scheme != npos && scheme < tag.at))) {
        HostStart(page, tag.at, &scheme);
        quote = scheme == npos ? npos : page.find('"', scheme);
        schemeLooked = true;
      }
    }
    const size_t next = page.find(marker, entry + 1);
    if (oldForm) {
      // An address longer than any image tag is read is no photo's: entries sharing it would
      // each copy it.
      if (quote != npos && quote - scheme <= kMaxImageTagBytes) {
        const size_t thumb = std::string_view(page).substr(scheme, quote - scheme).find("thumb");
        if (thumb != npos) {
          page.replace(scheme + thumb, 5, "photo");
        }
        photoStep(page.substr(scheme, quote - scheme));
        ++count;
      }
    } else if (!tag.address.empty() && (next == npos || tag.at < next)) {
      photoStep(tag.address);
      ++count;
    }
    entry = next;
  }
  return count;
}

std::optional<NextPageLink> FindNextLink(std::string_view page, std::string_view host,
                                         bool pageIsHttps, std::string_view pageAddress) {
  page = UpToNul(page);
  const size_t span = page.find("<span class=\"next\">");
  if (span == npos) {
    return std::nullopt;
  }
  const size_t spanEnd = page.find("</span>", span);
  const size_t href = page.find("href=\"", span);
  if (spanEnd == npos || href == npos || href > spanEnd) {
    return std::nullopt;
  }
  const size_t linkStart = href + 6;
  const size_t quote = page.find('"', linkStart);
  if (quote == npos || quote == linkStart) {
    return std::nullopt;
  }
  NextPageLink next;
  next.link = std::string(page.substr(linkStart, quote - linkStart));
  if (next.link.find("http://") != npos || next.link.find("https://") != npos) {
    next.address = next.link;
  } else if (next.link.front() == '?' && HostStart(pageAddress) != 0) {
    // Today's pages link their next page by its query alone ("?m_start=18"): the page's own
    // address with that query in place of its own.
    next.address = std::string(pageAddress.substr(0, pageAddress.find_first_of("?#")));
    next.address += next.link;
  } else {
    next.address = pageIsHttps ? "https://" : "http://";
    if (next.link.find(".com/") == npos) {
      next.address += host;
    }
    next.address += next.link;
  }
  return next;
}

std::u16string ShownLink(std::string_view link) {
  return AnsiToWide(link.substr(0, kLinkShownBytes));
}

}  // namespace fenk
