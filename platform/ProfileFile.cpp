/*
 * Keeps an INI file as its raw bytes plus line records holding offsets into them, so a line that
 * is never rewritten goes back out byte for byte. Reading and parsing both end in one step that
 * drops the old content and splits the bytes into sections and lines. Look-ups go from section
 * name to section number to line number, by hash index or by a short scan, and decode text only at
 * the end. Writes append new line text to a second buffer and point a record at it. Records and
 * indexes refer to each other by number, so those numbers must stay valid through every change.
 */
#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwctype>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// The blanks the Windows functions trim around keys and values (0x1A: the old end-of-file mark).
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

// True for an empty line as well, since no character contradicts it.
bool IsBlankLine(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// Most of a catalogue is ASCII: it skips the character-set converter.
std::u16string FromFile(std::string_view bytes) {
  // A zero byte fails this test too, so text holding one goes to the converter.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; })) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  return AnsiToWide(bytes);
}

std::string ToFile(std::u16string_view text) {
  // Text ends at its first NUL, as a C string would; without a NUL, find gives npos and substr
  // keeps everything.
  text = text.substr(0, text.find(u'\0'));
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    return std::string(text.begin(), text.end());
  }
  return WideToAnsi(text);
}

char16_t FoldUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') {
    return static_cast<char16_t>(c + (u'a' - u'A'));
  }
  // Surrogate halves stay as they are: one half is no character of its own, so lower-casing works
  // on single units only. The case of other non-ASCII letters follows the C locale in force.
  if (c >= 0x80 && (c < 0xD800 || c > 0xDFFF)) {
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
  }
  return c;
}

std::u16string FoldName(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) {
    c = FoldUnit(c);
  }
  return folded;
}

// Must agree with FoldUnit on ASCII: the byte paths of Name use this one and the UTF-16 paths the
// other, and equal names have to hash alike.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool IsPlainAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; });
}

bool IsPlainAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c > 0 && c < 0x80; });
}

// A section or key name as the file holds it, compared and hashed unit by unit in folded form.
// Names in plain ASCII, nearly all of them, are neither copied nor converted.
class Name {
 public:
  // Keeps only a view of plain ASCII bytes, so a Name must not outlive them or any append to the
  // buffer they lie in.
  explicit Name(std::string_view bytes) {
    if (IsPlainAscii(bytes)) {
      m_bytes = bytes;
      m_isBytes = true;
    } else {
      m_converted = FromFile(bytes);
      m_text = m_converted;
    }
  }
  // A name asked for is taken in the form it would have once written to the file.
  explicit Name(std::u16string_view text) {
    if (IsPlainAscii(text)) {
      m_text = text;
    } else {
      // The trip to file bytes and back puts the sought name through the same conversion as a
      // stored one, including the cut at a NUL; otherwise a name the conversion alters would be
      // written but never found again.
      m_converted = FromFile(ToFile(text));
      m_text = m_converted;
    }
  }
  // Not copyable: m_text may view this object's own m_converted, and a copied view would still
  // point into the source.
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;

  size_t Size() const { return m_isBytes ? m_bytes.size() : m_text.size(); }
  char16_t Folded(size_t i) const {
    return FoldUnit(m_isBytes ? static_cast<char16_t>(static_cast<unsigned char>(m_bytes[i]))
                              : m_text[i]);
  }

  // Byte and UTF-16 forms of one name give one hash, since each ASCII byte widens to the same
  // unit: "Key" from the file and u"KEY" from a caller both hash k, e, y.
  uint64_t Hash() const {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the folded units
    if (m_isBytes) {
      for (const char c : m_bytes) {
        hash = (hash ^ static_cast<uint64_t>(AsciiLower(c))) * 1099511628211ull;
      }
    } else {
      for (const char16_t c : m_text) {
        hash = (hash ^ FoldUnit(c)) * 1099511628211ull;
      }
    }
    return hash;
  }

  bool Matches(const Name& other) const {
    if (Size() != other.Size()) {
      return false;
    }
    // When only one side is held as bytes, the loop further down compares unit by unit through
    // Folded.
    if (m_isBytes && other.m_isBytes) {
      for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (AsciiLower(m_bytes[i]) != AsciiLower(other.m_bytes[i])) {
          return false;
        }
      }
      return true;
    }
    for (size_t i = 0; i < Size(); ++i) {
      if (Folded(i) != other.Folded(i)) {
        return false;
      }
    }
    return true;
  }

 private:
  // Either m_bytes or m_text is in use, as m_isBytes tells; m_converted owns the text behind
  // m_text only when a conversion was needed.
  std::string_view m_bytes;
  std::u16string_view m_text;
  std::u16string m_converted;
  bool m_isBytes = false;
};

// Mixes the section number in, so the same key in two sections gets two different hashes. Adding
// one keeps section 0 from contributing nothing.
uint64_t EntryHash(uint32_t section, const Name& key) {
  return key.Hash() ^ ((section + 1ull) * 0xFF51AFD7ED558CCDull);
}

std::u16string WithoutLineBreaks(std::u16string_view text) {
  std::u16string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  return out;
}

}  // namespace

std::u16string ProfileFile::FoldCase(std::u16string_view name) { return FoldName(name); }

// Section 0 exists from the start, as it does after every Take, so AddLine always has a section to
// append to. It has no header and is not in the section index, so no name finds it.
ProfileFile::ProfileFile() { m_sections.emplace_back(); }

ProfileFile::ReadResult ProfileFile::Read(const std::string& path) {
  // Emptied before the open, so each failing return leaves an empty profile rather than the
  // previous content.
  Parse({});
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  }
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    // One byte more than the file's size: after 100 bytes are read there is still room to ask
    // again and get the 0 that marks the end, without growing. The size is only a hint; the loop
    // copes with a file that turns out longer.
    bytes.reserve(static_cast<size_t>(info.st_size) + 1);
  }
  for (;;) {
    // Straight into the string: a catalogue of thousands of albums is megabytes.
    if (bytes.capacity() == bytes.size()) {
      // A full buffer must grow first, because a read of zero bytes would return 0 and pass for
      // the end of the file.
      bytes.reserve(bytes.size() * 2 + 65536);
    }
    const size_t had = bytes.size();
    bytes.resize(bytes.capacity());
    const ssize_t got = ::read(fd, bytes.data() + had, bytes.size() - had);
    // Shrinks back to what really arrived; an error counts as nothing, so a retry after EINTR
    // continues at the same place.
    bytes.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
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
  }
  ::close(fd);
  Take(std::move(bytes));
  return ReadResult::Read;
}

void ProfileFile::Parse(std::string_view bytes) { Take(std::string(bytes)); }

void ProfileFile::Take(std::string bytes) {
  // The line records are offsets into these two buffers, so buffers, records and both indexes are
  // replaced together.
  m_read = std::move(bytes);
  m_written.clear();
  m_sections.clear();
  m_entries.clear();
  m_sectionIndex.Clear();
  m_entryIndex.Clear();
  m_sections.emplace_back();
  const size_t size = m_read.size();
  size_t pos = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && m_read[end] != '\n' && m_read[end] != '\r') {
      ++end;
    }
    AddLine(pos, end);
    pos = end + 1;
    // CR LF counts as one break: in "a\r\nb" the first line ends at 1, pos becomes 2, finds the LF
    // and moves on to 3. A break at the very end of the file starts no further line.
    if (end < size && m_read[end] == '\r' && pos < size && m_read[pos] == '\n') {
      ++pos;
    }
  }
}

// The view into m_written holds only until the next Store, which may move that buffer; the offsets
// in the record stay good.
std::string_view ProfileFile::Text(const Line& line) const {
  return std::string_view(line.written ? m_written : m_read).substr(line.begin, line.size);
}

std::string_view ProfileFile::KeyOf(const Line& line) const {
  return Text(line).substr(line.keyBegin, line.keyEnd - line.keyBegin);
}

// Lines are at most as long as a file can be, and a longer one is cut: offsets are 32-bit.
ProfileFile::Line ProfileFile::Store(std::string_view text) {
  text = text.substr(0, UINT32_MAX);
  Line line;
  // Text is only ever appended here: the bytes of a line that is later replaced stay in m_written,
  // unreferenced, until the next Take.
  line.begin = m_written.size();
  line.size = static_cast<uint32_t>(text.size());
  line.written = true;
  m_written += text;
  return line;
}

void ProfileFile::AddLine(size_t lineBegin, size_t lineEnd) {
  const std::string_view text =
      std::string_view(m_read).substr(lineBegin, std::min<size_t>(lineEnd - lineBegin, UINT32_MAX));
  Line line;
  line.begin = lineBegin;
  line.size = static_cast<uint32_t>(text.size());
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) {
    ++begin;
  }
  if (begin < text.size() && text[begin] == '[') {
    // The last "]" closes the name, so a name may hold "]" itself.
    const size_t close = text.rfind(']');
    // A "[" without a closing "]" is no header and falls through, so "[a=b" becomes an entry with
    // the key "[a".
    if (close != std::string_view::npos && close > begin) {
      line.keyBegin = static_cast<uint32_t>(begin + 1);
      line.keyEnd = static_cast<uint32_t>(close);
      const auto index = static_cast<uint32_t>(m_sections.size());
      m_sections.push_back(Section{line, {}});
      const Name name(KeyOf(line));
      // A repeated section name leaves the index at the first one. The later section still keeps
      // its own lines and is written back, but look-ups do not reach it.
      m_sectionIndex.Insert(name.Hash(), index, [&](uint32_t other) {
        return Name(KeyOf(m_sections[other].header)).Matches(name);
      });
      return;
    }
  }
  const size_t equals = text.find('=', begin);
  // For " k = v " the key spans 1 to 2 and the value 5 to 6. No comment syntax is known here:
  // ";x=1" is an entry named ";x", while a line without "=" is kept only as bytes.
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
  }
  const auto section = static_cast<uint32_t>(m_sections.size() - 1);
  m_sections.back().lines.push_back(line);
  if (line.isEntry) {
    EntryAdded(section, static_cast<uint32_t>(m_sections.back().lines.size() - 1));
  }
}

// A section of a few lines is searched line by line, which touches less memory than an index;
// one that grows past them (the catalogue's first, with a key for every album) is indexed.
void ProfileFile::EntryAdded(uint32_t section, uint32_t line) {
  constexpr size_t kSearchedLines = 16;
  Section& s = m_sections[section];
  // The first time a section passes the limit, all its entries are indexed from the top, the new
  // one included; after that only the new line is added. Going from the top makes the first of
  // equal keys the one found, as in the line-by-line search.
  if (s.indexed) {
    IndexEntry(section, line);
  } else if (s.lines.size() > kSearchedLines) {
    s.indexed = true;
    for (uint32_t i = 0; i < s.lines.size(); ++i) {
      if (s.lines[i].isEntry) {
        IndexEntry(section, i);
      }
    }
  }
}

void ProfileFile::IndexEntry(uint32_t section, uint32_t line) {
  const Name key(KeyOf(m_sections[section].lines[line]));
  const auto entry = static_cast<uint32_t>(m_entries.size());
  // The number offered is the one the entry would get in m_entries. If the key is already there,
  // its holder comes back instead and nothing is pushed, so the number stays free: with k=1 as
  // entry 0, a later k=2 is offered as 1 and gets 0 back.
  const uint32_t holder = m_entryIndex.Insert(EntryHash(section, key), entry, [&](uint32_t other) {
    const EntryPlace& place = m_entries[other];
    return place.section == section &&
           Name(KeyOf(m_sections[section].lines[place.line])).Matches(key);
  });
  if (holder == entry) {
    m_entries.push_back(EntryPlace{section, line});
  }
}

std::optional<uint32_t> ProfileFile::FindSection(std::u16string_view section) const {
  const Name name(section);
  return m_sectionIndex.Find(name.Hash(), [&](uint32_t index) {
    return Name(KeyOf(m_sections[index].header)).Matches(name);
  });
}

std::optional<uint32_t> ProfileFile::FindLine(uint32_t section, std::u16string_view key) const {
  const Section& s = m_sections[section];
  const Name name(key);
  if (!s.indexed) {
    for (uint32_t i = 0; i < s.lines.size(); ++i) {
      if (s.lines[i].isEntry && Name(KeyOf(s.lines[i])).Matches(name)) {
        return i;
      }
    }
    return std::nullopt;
  }
  const std::optional<uint32_t> entry =
      m_entryIndex.Find(EntryHash(section, name), [&](uint32_t other) {
        const EntryPlace& place = m_entries[other];
        // The section is compared as well as the key, because the table tells hashes apart by 32
        // bits only.
        return place.section == section && Name(KeyOf(s.lines[place.line])).Matches(name);
      });
  return entry ? std::optional<uint32_t>(m_entries[*entry].line) : std::nullopt;
}

// The pointer leads into the section's line vector, so it is good only until the next write or
// parse.
const ProfileFile::Line* ProfileFile::Find(std::u16string_view section,
                                           std::u16string_view key) const {
  const std::optional<uint32_t> index = FindSection(section);
  if (!index) {
    return nullptr;
  }
  const std::optional<uint32_t> line = FindLine(*index, key);
  return line ? &m_sections[*index].lines[*line] : nullptr;
}

std::u16string ProfileFile::ValueOf(const Line& line) const {
  std::string_view value = Text(line).substr(line.valueBegin, line.valueEnd - line.valueBegin);
  // The size test keeps a lone quote as it is, while "" gives an empty value. Just the outer pair
  // goes; quotes further in remain.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return FromFile(value);
}

std::u16string ProfileFile::GetString(std::u16string_view section, std::u16string_view key,
                                      size_t maxLength) const {
  const Line* line = Find(section, key);
  if (line == nullptr) {
    return {};
  }
  std::u16string text = ValueOf(*line);
  if (text.size() > maxLength) {
    text.resize(maxLength);
  }
  return text;
}

int32_t ProfileFile::GetInt(std::u16string_view section, std::u16string_view key,
                            int32_t fallback) const {
  return IntOf(GetString(section, key, 1023), fallback);
}

int32_t ProfileFile::IntOf(std::u16string_view text, int32_t fallback) {
  if (text.empty()) {
    return fallback;
  }
  size_t i = 0;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') {
    negative = text[i] == u'-';
    ++i;
  }
  // Unsigned, so that long numbers wrap instead of overflowing: "4294967295" gives -1. For "-12px"
  // the digits stop at 12, and 0 - 12 wraps to 4294967284, which is -12 as a signed number.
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
  return FindSection(section).has_value();
}

std::vector<std::u16string> ProfileFile::KeyNames(std::u16string_view section) const {
  std::vector<std::u16string> names;
  if (const std::optional<uint32_t> index = FindSection(section)) {
    for (const Line& line : m_sections[*index].lines) {
      if (line.isEntry) {
        names.push_back(FromFile(KeyOf(line)));
      }
    }
  }
  return names;
}

std::vector<ProfileFile::Entry> ProfileFile::Entries(std::u16string_view section) const {
  std::vector<Entry> entries;
  if (const std::optional<uint32_t> index = FindSection(section)) {
    for (const Line& line : m_sections[*index].lines) {
      if (line.isEntry) {
        entries.push_back(Entry{FromFile(KeyOf(line)), ValueOf(line)});
      }
    }
  }
  return entries;
}

uint32_t ProfileFile::SectionForWriting(std::u16string_view name) {
  if (const std::optional<uint32_t> index = FindSection(name)) {
    return *index;
  }
  const auto index = static_cast<uint32_t>(m_sections.size());
  // The new header is stored as "[name]", so the name lies between the first and last byte: 1 to 3
  // for "[ab]".
  Line header = Store("[" + ToFile(name) + "]");
  header.keyBegin = 1;
  header.keyEnd = header.size - 1;
  m_sections.push_back(Section{header, {}});
  const Name stored(KeyOf(header));
  m_sectionIndex.Insert(stored.Hash(), index, [&](uint32_t other) {
    return Name(KeyOf(m_sections[other].header)).Matches(stored);
  });
  return index;
}

void ProfileFile::WriteString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view value) {
  const std::u16string cleanKey = WithoutLineBreaks(key);
  // May add a section and so move the whole vector; the reference to the section is therefore
  // taken only afterwards.
  const uint32_t index = SectionForWriting(WithoutLineBreaks(section));
  const std::string valueBytes = ToFile(WithoutLineBreaks(value));
  auto makeEntry = [&](std::string_view keyBytes) {
    std::string text;
    text.reserve(keyBytes.size() + 1 + valueBytes.size());
    text += keyBytes;
    text += '=';
    text += valueBytes;
    Line line = Store(text);
    line.isEntry = true;
    // For "key=5" the key ends at 3 and the value spans 4 to 5. The limits to line.size matter
    // when Store has cut an overlong line, so that no offset points past its end.
    line.keyEnd = static_cast<uint32_t>(std::min<size_t>(keyBytes.size(), line.size));
    line.valueBegin = std::min<uint32_t>(line.keyEnd + 1, line.size);
    line.valueEnd = line.size;
    return line;
  };
  Section& s = m_sections[index];
  if (const std::optional<uint32_t> existing = FindLine(index, cleanKey)) {
    // The key keeps its spelling in the file; only the value changes.
    Line& line = s.lines[*existing];
    // The key is copied first, since it may lie in m_written, which makeEntry appends to. The
    // record is replaced in place, so an index entry for this line still fits.
    line = makeEntry(std::string(KeyOf(line)));
    return;
  }
  // After the section's last non-blank line, so that a blank line between sections stays
  // between them. The blank lines moved down are not entries, so no index changes.
  size_t position = s.lines.size();
  while (position > 0 && IsBlankLine(Text(s.lines[position - 1]))) {
    --position;
  }
  s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(position),
                 makeEntry(ToFile(cleanKey)));
  EntryAdded(index, static_cast<uint32_t>(position));
}

std::string ProfileFile::Serialize() const {
  // Adds up the lines first so the string is allocated once; the headerless section 0 counts one
  // byte too many, which does no harm.
  size_t size = 0;
  for (const Section& s : m_sections) {
    size += s.header.size + 1;
    for (const Line& line : s.lines) {
      size += line.size + 1;
    }
  }
  std::string bytes;
  bytes.reserve(size);
  for (size_t i = 0; i < m_sections.size(); ++i) {
    // Section 0 has no header to write, so its lines open the file directly.
    if (i > 0) {
      bytes += Text(m_sections[i].header);
      bytes += '\n';
    }
    for (const Line& line : m_sections[i].lines) {
      bytes += Text(line);
      bytes += '\n';
    }
  }
  return bytes;
}

bool ProfileFile::Write(const std::string& path) const {
  return WriteFileAtomically(path, Serialize());
}

}  // namespace fenk
