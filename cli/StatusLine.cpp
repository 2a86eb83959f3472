#include "cli/StatusLine.h"

#include <locale.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace fenk {
namespace {

// Code points of `text`; a lone surrogate counts as U+FFFD.
std::u32string CodePoints(std::u16string_view text) {
  std::u32string points;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      points += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      points += U'\uFFFD';
    } else {
      points += unit;
    }
  }
  return points;
}

// wcwidth answers for the calling thread's locale; the character widths are those of any UTF-8
// locale, so one is used for the question alone and the program's locale stays as it is.
class Utf8Widths {
 public:
  Utf8Widths() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
  ~Utf8Widths() {
    if (m_locale != nullptr) {
      freelocale(m_locale);
    }
  }
  Utf8Widths(const Utf8Widths&) = delete;
  Utf8Widths& operator=(const Utf8Widths&) = delete;

  int Of(char32_t point) const {
    const locale_t previous = m_locale != nullptr ? uselocale(m_locale) : nullptr;
    const int width = wcwidth(static_cast<wchar_t>(point));
    if (previous != nullptr) {
      uselocale(previous);
    }
    // A control character or one the tables do not know: it takes a column if it shows at all.
    return width < 0 ? 1 : width;
  }

 private:
  locale_t m_locale;
};

const Utf8Widths& Widths() {
  static const Utf8Widths widths;
  return widths;
}

std::u16string Utf16Of(const std::u32string& points) {
  std::u16string text;
  for (const char32_t point : points) {
    if (point >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(point);
    }
  }
  return text;
}

}  // namespace

bool ShowsStatusLine(bool quiet, bool isTerminal, const char* term) {
  return !quiet && isTerminal && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

int DisplayWidth(std::u16string_view text) {
  int columns = 0;
  for (const char32_t point : CodePoints(text)) {
    columns += Widths().Of(point);
  }
  return columns;
}

std::u16string CutToWidth(std::u16string_view text, int columns) {
  if (DisplayWidth(text) <= columns) {
    return std::u16string(text);
  }
  if (columns <= 0) {
    return {};
  }
  // Room is kept for the ellipsis, one column wide.
  std::u32string kept;
  int used = 0;
  for (const char32_t point : CodePoints(text)) {
    const int width = Widths().Of(point);
    if (used + width > columns - 1) {
      break;
    }
    kept += point;
    used += width;
  }
  return Utf16Of(kept) + u"…";
}

std::u16string SpeedText(double bytesPerSecond) {
  const char* units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
  size_t unit = 0;
  while (bytesPerSecond >= 1024 && unit + 1 < std::size(units)) {
    bytesPerSecond /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f %s", bytesPerSecond, units[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", bytesPerSecond, units[unit]);
  }
  return std::u16string(text, text + std::strlen(text));
}

void TransferRate::Add(uint64_t bytes, Clock::time_point now) {
  if (m_samples.empty()) {
    m_start = now;
  }
  m_samples.push_back({now, bytes});
  Forget(now);
}

double TransferRate::BytesPerSecond(Clock::time_point now) const {
  uint64_t total = 0;
  for (const Sample& sample : m_samples) {
    if (now - sample.when <= kWindow) {
      total += sample.bytes;
    }
  }
  if (total == 0) {
    return 0;
  }
  // Over the window, or over the time since the first bytes when that is shorter (but at least
  // a second, so the first photo does not show an absurd figure).
  const auto span = std::min<Clock::duration>(kWindow, now - m_start);
  const double seconds = std::max(1.0, std::chrono::duration<double>(span).count());
  return static_cast<double>(total) / seconds;
}

void TransferRate::Forget(Clock::time_point now) {
  while (!m_samples.empty() && now - m_samples.front().when > kWindow) {
    m_samples.pop_front();
  }
}

int TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

}  // namespace fenk
