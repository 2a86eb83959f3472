// A profile (INI) file held in memory: read once, read and written key by key, written back
// whole. It behaves as the Windows profile functions do on the files they make:
// - "[name]" starts a section; "key=value" lines are entries; section and key names match
//   without regard to case, and the first of two equal names wins;
// - blanks around keys and values are ignored, one pair of double quotes around a value is
//   removed on reading, CR LF, LF and CR all end a line;
// - writing a key replaces its value where it stands or appends it at the end of its section; a
//   missing section is appended at the end of the file; nothing is ever deleted;
// - the file is 8-bit text in the locale's character set; lines nobody wrote keep their bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HashSlots.h"

namespace fenk {

class ProfileFile {
 public:
  enum class ReadResult { Read, Missing, Failed };

  ProfileFile();

  // Reads the whole file at `path` (UTF-8). A missing file, or one that cannot be read, leaves
  // the profile empty; the result tells them apart.
  ReadResult Read(const std::string& path);

  // Replaces the content by the given file bytes.
  void Parse(std::string_view bytes);

  // The value of `key` in `section`, at most `maxLength` UTF-16 units (the Windows functions'
  // buffer size less one); empty when the key is missing.
  std::u16string GetString(std::u16string_view section, std::u16string_view key,
                           size_t maxLength) const;

  // The value read as the Windows functions read integers: optional sign, then decimal digits
  // up to the first other character, kept modulo 2^32; 0 when no digit follows. `fallback` when
  // the key is missing or its value is empty.
  int32_t GetInt(std::u16string_view section, std::u16string_view key, int32_t fallback) const;

  bool HasSection(std::u16string_view section) const;

  struct Entry {
    std::u16string key, value;
  };
  // The entries of `section` (the first section of that name) in file order, values read as
  // GetString reads them, without a length limit. A key may come more than once: GetString
  // reads its first. Reading a section whole costs one look-up instead of one a key.
  std::vector<Entry> Entries(std::u16string_view section) const;

  // `text` read as GetInt reads a value.
  static int32_t IntOf(std::u16string_view text, int32_t fallback);

  // The key names of the entries of `section` in file order (the first section of that name).
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;

  // Line breaks in any of the three texts become blanks, so that a value can never add lines
  // (entries or sections) of its own to the file.
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  // The form in which names are compared: two names match when their folded forms are equal.
  static std::u16string FoldCase(std::u16string_view name);

  // The file's bytes: every line ends with LF.
  std::string Serialize() const;

  // Replaces the file at `path` by Serialize(), atomically.
  bool Write(const std::string& path) const;

 private:
  // A line's bytes are in the file as read or in the text written since; the offsets of key
  // and value (or of a section header's name) count from the line's start.
  struct Line {
    size_t begin = 0;
    uint32_t size = 0;
    bool written = false;
    bool isEntry = false;
    uint32_t keyBegin = 0, keyEnd = 0, valueBegin = 0, valueEnd = 0;
  };
  struct Section {
    Line header;  // none for the lines before the first section
    std::vector<Line> lines;
    bool indexed = false;  // its keys are in m_entryIndex; a short section is searched instead
  };
  struct EntryPlace {
    uint32_t section, line;
  };

  std::string_view Text(const Line& line) const;
  std::string_view KeyOf(const Line& line) const;
  std::u16string ValueOf(const Line& line) const;
  Line Store(std::string_view text);
  void Take(std::string bytes);
  void AddLine(size_t begin, size_t end);
  void EntryAdded(uint32_t section, uint32_t line);
  void IndexEntry(uint32_t section, uint32_t line);
  std::optional<uint32_t> FindSection(std::u16string_view name) const;
  std::optional<uint32_t> FindLine(uint32_t section, std::u16string_view key) const;
  const Line* Find(std::u16string_view section, std::u16string_view key) const;
  uint32_t SectionForWriting(std::u16string_view name);

  std::string m_read;               // the file's bytes
  std::string m_written;            // the lines written since, one after the other
  std::vector<Section> m_sections;  // [0]: lines before any section
  std::vector<EntryPlace> m_entries;
  HashSlots m_sectionIndex;  // folded name -> first section of that name
  HashSlots m_entryIndex;    // section and folded key -> first entry of that key there, for the
                             // long sections
};

}  // namespace fenk
