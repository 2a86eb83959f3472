#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// The blanks the Windows functions trim around keys and values (0x1A: the old end-of-file mark).
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

bool IsBlankLine(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// Most of a catalogue is ASCII: it skips the character-set converter.
std::u16string FromFile(std::string_view bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; })) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  return AnsiToWide(bytes);
}

std::string ToFile(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    return std::string(text.begin(), text.end());
  }
  return WideToAnsi(text);
}

std::u16string FoldName(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c + (u'a' - u'A'));
    } else if (c >= 0x80 && (c < 0xD800 || c > 0xDFFF)) {
      c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    }
  }
  return folded;
}

std::u16string WithoutLineBreaks(std::u16string_view text) {
  std::u16string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  return out;
}

}  // namespace

std::u16string ProfileFile::FoldCase(std::u16string_view name) { return FoldName(name); }

ProfileFile::ProfileFile() { m_sections.emplace_back(); }

ProfileFile::ReadResult ProfileFile::Read(const std::string& path) {
  Parse({});
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      ::close(fd);
      return ReadResult::Failed;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  Parse(bytes);
  return ReadResult::Read;
}

void ProfileFile::Parse(std::string_view bytes) {
  m_sections.clear();
  m_sectionIndex.clear();
  m_sections.emplace_back();
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      AddLine(bytes.substr(pos));
      break;
    }
    AddLine(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') {
      ++pos;
    }
  }
}

void ProfileFile::AddLine(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) {
    ++begin;
  }
  if (begin < text.size() && text[begin] == '[') {
    // The last "]" closes the name, so a name may hold "]" itself.
    const size_t close = text.rfind(']');
    if (close != std::string_view::npos && close > begin) {
      const std::u16string name = FromFile(text.substr(begin + 1, close - begin - 1));
      m_sectionIndex.try_emplace(FoldName(name), m_sections.size());
      m_sections.push_back(Section{std::string(text), {}, {}});
      return;
    }
  }
  Section& section = m_sections.back();
  Line line{std::string(text)};
  const size_t equals = text.find('=', begin);
  if (equals != std::string_view::npos) {
    size_t keyEnd = equals;
    while (keyEnd > begin && IsBlank(text[keyEnd - 1])) {
      --keyEnd;
    }
    size_t valueBegin = equals + 1;
    size_t valueEnd = text.size();
    while (valueBegin < valueEnd && IsBlank(text[valueBegin])) {
      ++valueBegin;
    }
    while (valueEnd > valueBegin && IsBlank(text[valueEnd - 1])) {
      --valueEnd;
    }
    line.isEntry = true;
    line.keyBegin = static_cast<uint32_t>(begin);
    line.keyEnd = static_cast<uint32_t>(keyEnd);
    line.valueBegin = static_cast<uint32_t>(valueBegin);
    line.valueEnd = static_cast<uint32_t>(valueEnd);
    section.keys.try_emplace(FoldName(FromFile(text.substr(begin, keyEnd - begin))),
                             section.lines.size());
  }
  section.lines.push_back(std::move(line));
}

const ProfileFile::Line* ProfileFile::Find(std::u16string_view section,
                                           std::u16string_view key) const {
  const auto found = m_sectionIndex.find(FoldName(section));
  if (found == m_sectionIndex.end()) {
    return nullptr;
  }
  const Section& s = m_sections[found->second];
  const auto entry = s.keys.find(FoldName(key));
  return entry == s.keys.end() ? nullptr : &s.lines[entry->second];
}

std::u16string ProfileFile::GetString(std::u16string_view section, std::u16string_view key,
                                      size_t maxLength) const {
  const Line* line = Find(section, key);
  if (line == nullptr) {
    return {};
  }
  std::string_view value =
      std::string_view(line->text).substr(line->valueBegin, line->valueEnd - line->valueBegin);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  std::u16string text = FromFile(value);
  if (text.size() > maxLength) {
    text.resize(maxLength);
  }
  return text;
}

int32_t ProfileFile::GetInt(std::u16string_view section, std::u16string_view key,
                            int32_t fallback) const {
  const std::u16string text = GetString(section, key, 1023);
  if (text.empty()) {
    return fallback;
  }
  size_t i = 0;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') {
    negative = text[i] == u'-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - u'0');
  }
  if (negative) {
    value = 0u - value;
  }
  return static_cast<int32_t>(value);
}

bool ProfileFile::HasSection(std::u16string_view section) const {
  return m_sectionIndex.contains(FoldName(section));
}

std::vector<std::u16string> ProfileFile::KeyNames(std::u16string_view section) const {
  std::vector<std::u16string> names;
  const auto found = m_sectionIndex.find(FoldName(section));
  if (found != m_sectionIndex.end()) {
    for (const Line& line : m_sections[found->second].lines) {
      if (line.isEntry) {
        names.push_back(FromFile(
            std::string_view(line.text).substr(line.keyBegin, line.keyEnd - line.keyBegin)));
      }
    }
  }
  return names;
}

ProfileFile::Section& ProfileFile::SectionForWriting(std::u16string_view name) {
  const auto [found, added] = m_sectionIndex.try_emplace(FoldName(name), m_sections.size());
  if (added) {
    m_sections.push_back(Section{"[" + ToFile(name) + "]", {}, {}});
  }
  return m_sections[found->second];
}

void ProfileFile::WriteString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view value) {
  const std::u16string cleanKey = WithoutLineBreaks(key);
  Section& s = SectionForWriting(WithoutLineBreaks(section));
  const std::string valueBytes = ToFile(WithoutLineBreaks(value));
  auto makeEntry = [&valueBytes](std::string keyBytes) {
    Line line{std::move(keyBytes)};
    line.isEntry = true;
    line.keyEnd = static_cast<uint32_t>(line.text.size());
    line.text += '=';
    line.valueBegin = static_cast<uint32_t>(line.text.size());
    line.text += valueBytes;
    line.valueEnd = static_cast<uint32_t>(line.text.size());
    return line;
  };
  const std::u16string folded = FoldName(cleanKey);
  if (const auto entry = s.keys.find(folded); entry != s.keys.end()) {
    Line& line = s.lines[entry->second];
    line = makeEntry(line.text.substr(line.keyBegin, line.keyEnd - line.keyBegin));
    return;
  }
  // After the section's last non-blank line, so that a blank line between sections stays
  // between them. The blank lines moved down are not entries, so no index changes.
  size_t position = s.lines.size();
  while (position > 0 && IsBlankLine(s.lines[position - 1].text)) {
    --position;
  }
  s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(position),
                 makeEntry(ToFile(cleanKey)));
  s.keys.emplace(folded, position);
}

std::string ProfileFile::Serialize() const {
  size_t size = 0;
  for (const Section& s : m_sections) {
    size += s.header.size() + 1;
    for (const Line& line : s.lines) {
      size += line.text.size() + 1;
    }
  }
  std::string bytes;
  bytes.reserve(size);
  for (size_t i = 0; i < m_sections.size(); ++i) {
    if (i > 0) {
      bytes += m_sections[i].header;
      bytes += '\n';
    }
    for (const Line& line : m_sections[i].lines) {
      bytes += line.text;
      bytes += '\n';
    }
  }
  return bytes;
}

bool ProfileFile::Write(const std::string& path) const {
  return WriteFileAtomically(path, Serialize());
}

}  // namespace fenk
