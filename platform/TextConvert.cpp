/*
 * Converts text by two routes. UTF-8 and UTF-16 are decoded and encoded here by hand, one code
 * point at a time; other character sets go through iconv in IconvAll. WideToAnsi and AnsiToWide
 * ask for the locale's character set on each call and pick the route, so setlocale must have run
 * before them. The conversions that involve a character set cut their input at the first NUL,
 * while Utf8ToUtf16 and Utf16ToUtf8 convert a NUL like any other character.
 */
#include "platform/TextConvert.h"

#include <iconv.h>
#include <langinfo.h>

#include <bit>
#include <cerrno>

#include "platform/AsciiCase.h"

namespace fenk {
namespace {

static_assert(std::endian::native == std::endian::little,
              "wide text is handed to iconv as UTF-16LE");

constexpr char16_t kReplacement = 0xFFFD;

// Without a NUL, find gives npos and substr keeps the whole text.
std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The lead byte tells the length and each later byte carries six bits: U+00E9 becomes C3 A9.
// Surrogates are not checked for here, so the caller replaces them first.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600, whose upper ten bits (0x3D) give D83D and lower ten (0x200) give
    // DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Runs iconv over the whole input; on a sequence it cannot convert it writes `replacement`
// and skips `skipUnit` input bytes.
std::string IconvAll(const char* to, const char* from, std::string_view input,
                     std::string_view replacement, size_t skipUnit) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return {};
  }
  std::string out;
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // iconv moves the pointers and counts as far as it got even when it fails, so what it wrote is
    // kept before the result is looked at.
    const size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (result != static_cast<size_t>(-1)) {
      break;
    }
    // Just the output buffer is full; the next turn starts with it empty and goes on from the same
    // input.
    if (errno == E2BIG) {
      continue;
    }
    // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
    out.append(replacement);
    // An incomplete last sequence may be shorter than the unit, and inLeft must not wrap below
    // zero.
    const size_t skip = std::min(skipUnit, inLeft);
    in += skip;
    inLeft -= skip;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

std::string LocaleCodeset() {
  const char* name = ::nl_langinfo(CODESET);
  const std::string_view codeset = name != nullptr ? name : "";
  // These are names for plain ASCII, which UTF-8 contains; taking UTF-8 keeps other characters
  // from turning into "?".
  if (codeset.empty() || EqualIgnoringAsciiCase(codeset, "ANSI_X3.4-1968") ||
      EqualIgnoringAsciiCase(codeset, "ASCII") || EqualIgnoringAsciiCase(codeset, "US-ASCII")) {
    return "UTF-8";
  }
  return std::string(codeset);
}

bool LocaleIsUtf8() {
  const std::string codeset = LocaleCodeset();
  return EqualIgnoringAsciiCase(codeset, "UTF-8") || EqualIgnoringAsciiCase(codeset, "UTF8");
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, F5 and above lie past U+10FFFF, and 80 to BF
    // cannot begin a character; these fall to the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t k = 1;
    // Stops before a byte that does not continue the sequence, so that byte is read afresh: E2 82
    // 41 gives U+FFFD and then "A".
    for (; k < static_cast<size_t>(length) && i + k < n; ++k) {
      const unsigned char b = byte(i + k);
      if ((b & 0xC0) != 0x80) {
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses cut-off sequences, overlong forms (E0 80 80 decodes to 0, below 0x800), values past
    // U+10FFFF (F4 90 80 80) and encoded surrogates (ED A0 80 is D800).
    if (k != static_cast<size_t>(length) || cp < minimum || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += kReplacement;
      i += k;  // the maximal invalid prefix becomes one replacement character
      continue;
    }
    AppendUtf16(out, cp);
    i += k;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  if (LocaleIsUtf8()) {
    return Utf16ToUtf8(UpToNul(text));
  }
  return WideToCodeset(text, LocaleCodeset());
}

std::u16string AnsiToWide(std::string_view text) {
  if (LocaleIsUtf8()) {
    return Utf8ToUtf16(UpToNul(text));
  }
  return CodesetToWide(text, LocaleCodeset());
}

std::string WideToCodeset(std::u16string_view text, const std::string& codeset) {
  text = UpToNul(text);
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return IconvAll(codeset.c_str(), "UTF-16LE", bytes, "?", 2);
}

std::u16string CodesetToWide(std::string_view text, const std::string& codeset) {
  text = UpToNul(text);
  static constexpr char16_t kReplacementUnit[] = {kReplacement};
  // IconvAll appends the replacement as raw output bytes, so U+FFFD is passed as its two UTF-16
  // bytes. Input is skipped one byte at a time.
  const std::string bytes =
      IconvAll("UTF-16LE", codeset.c_str(), text,
               std::string_view(reinterpret_cast<const char*>(kReplacementUnit), 2), 1);
  return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace fenk
