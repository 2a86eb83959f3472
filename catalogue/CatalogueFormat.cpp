/*
 * Builds the key, section and value texts of the catalogue file and picks values out of a
 * section's entries. A name cut by NameThatFitsSection, then stored by EncodeValue in the same
 * mode, gives an AlbumSectionName that keeps both its marks. NumberedValues and ValueOf fold case
 * on both sides before they compare keys, and cut what they return to the caller's limit. No state
 * is held between calls.
 */
#include "catalogue/CatalogueFormat.h"

#include <algorithm>
#include <string>

#include "catalogue/Base64.h"
#include "platform/ProfileFile.h"

namespace fenk {
namespace {

constexpr size_t kSectionMarkLength = std::char_traits<char16_t>::length(kAlbumSectionMark);
constexpr size_t kMaxStoredNameLength = kMaxSectionNameLength - 2 * kSectionMarkLength;

// Base64 of n UTF-16 units is 4 * ceil(2n / 3) characters long.
constexpr size_t kMaxBase64NameUnits = (kMaxStoredNameLength / 4) * 3 / 2;
// Two marks of 8 leave 495 of the 511 units, which hold 123 whole Base64 groups: 369 bytes, so 184
// units. Those take 492 characters, while 185 units would take 496. A change to the mark or the
// limit stops the build here.
static_assert(kMaxBase64NameUnits == 184);

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The index of a key "<stem>_<index>" exactly as NumberedKey forms it, or -1.
int64_t IndexOfNumberedKey(std::u16string_view foldedKey, std::u16string_view foldedPrefix) {
  if (!foldedKey.starts_with(foldedPrefix)) {
    return -1;
  }
  const std::u16string_view digits = foldedKey.substr(foldedPrefix.size());
  // NumberedKey writes no leading zeros, so "_07" is not taken as index 7. Ten digits are enough
  // for an int32_t count, and their value cannot overflow the int64_t below.
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == u'0') ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    return -1;
  }
  int64_t index = 0;
  for (const char16_t c : digits) {
    index = index * 10 + (c - u'0');
  }
  return index;
}

}  // namespace

std::u16string NumberedKey(std::u16string_view stem, size_t index) {
  std::u16string key(stem);
  key += u'_';
  for (const char c : std::to_string(index)) {
    key += static_cast<char16_t>(c);
  }
  return key;
}

std::u16string AlbumSectionName(std::u16string_view storedName) {
  std::u16string name(kAlbumSectionMark);
  name += storedName;
  name += kAlbumSectionMark;
  if (name.size() > kMaxSectionNameLength) {
    name.resize(kMaxSectionNameLength);
  }
  return name;
}

std::u16string EncodeValue(std::u16string_view text, bool base64Mode) {
  return base64Mode ? EncodeStoredText(text) : std::u16string(text);
}

std::u16string_view NameThatFitsSection(std::u16string_view name, bool base64Mode) {
  size_t length = base64Mode ? kMaxBase64NameUnits : kMaxStoredNameLength;
  if (name.size() <= length) {
    return name;
  }
  // A high surrogate as the last unit kept would lose its partner: with one at index 183 in Base64
  // mode, 183 units are kept.
  if (IsHighSurrogate(name[length - 1])) {
    --length;
  }
  return name.substr(0, length);
}

std::vector<std::pair<size_t, std::u16string>> NumberedValues(
    const std::vector<ProfileFile::Entry>& entries, std::u16string_view stem, int32_t count,
    size_t maxLength) {
  std::vector<std::pair<size_t, std::u16string>> values;
  if (count <= 0) {
    return values;
  }
  // Only the keys present are visited: one key with a huge index under a huge count in a
  // damaged file would otherwise cost billions of look-ups.
  const std::u16string prefix = ProfileFile::FoldCase(std::u16string(stem) + u"_");
  for (const ProfileFile::Entry& entry : entries) {
    // The prefix ends in an underscore, so "_Qm_Key_RefURLCount" does not pass for a numbered
    // "_Qm_Key_RefURL" key.
    const int64_t index = IndexOfNumberedKey(ProfileFile::FoldCase(entry.key), prefix);
    if (index >= 0 && index < count) {
      values.emplace_back(static_cast<size_t>(index), entry.value.substr(0, maxLength));
    }
  }
  // Stable, so that of two equal keys the first in the file stays.
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  values.erase(std::unique(values.begin(), values.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               values.end());
  return values;
}

std::u16string ValueOf(const std::vector<ProfileFile::Entry>& entries, std::u16string_view key,
                       size_t maxLength) {
  const std::u16string folded = ProfileFile::FoldCase(key);
  for (const ProfileFile::Entry& entry : entries) {
    // Comparing the sizes first spares folding keys of another length.
    if (entry.key.size() == key.size() && ProfileFile::FoldCase(entry.key) == folded) {
      return entry.value.substr(0, maxLength);
    }
  }
  return {};
}

}  // namespace fenk
