// The profile-file reader over arbitrary file bytes: parse, look up every key of the sections
// the catalogue uses and of the first sections found, write, and parse what was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProfileFile.h"
#include "platform/TextConvert.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The names of the first few "[...]" headers, read the way the reader reads them.
std::vector<std::u16string> SectionNames(std::string_view bytes) {
  std::vector<std::u16string> names = {u"", u"_Qm_App_Default__I_am_Qm__Fenk", u"_Qm_App_Prxy"};
  size_t at = 0;
  while (names.size() < 8 && (at = bytes.find('[', at)) != std::string_view::npos) {
    const size_t close = bytes.find(']', at);
    if (close == std::string_view::npos) {
      break;
    }
    names.push_back(fenk::AnsiToWide(bytes.substr(at + 1, close - at - 1)));
    at = close;
  }
  return names;
}

void ReadAll(const fenk::ProfileFile& file, const std::vector<std::u16string>& sections) {
  for (const std::u16string& section : sections) {
    file.HasSection(section);
    for (const std::u16string& key : file.KeyNames(section)) {
      Require(file.GetString(section, key, 1023).size() <= 1023);
      Require(file.GetString(section, key, 0).empty());
      file.GetInt(section, key, -1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fenk::ProfileFile file;
  file.Parse(bytes);
  const std::vector<std::u16string> sections = SectionNames(bytes);
  ReadAll(file, sections);

  // What the writer gives back reads as the same file.
  const std::string written = file.Serialize();
  fenk::ProfileFile again;
  again.Parse(written);
  Require(again.Serialize() == written);

  // A value written from the input's own text adds no line of its own.
  const std::u16string value = fenk::AnsiToWide(bytes.substr(0, 64));
  for (const std::u16string& section : sections) {
    file.WriteString(section, u"FuzzKey", value);
  }
  const std::string rewritten = file.Serialize();
  const auto lines = [](const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  // At most a header and an entry for each section written to.
  Require(lines(rewritten) <= lines(written) + 2 * sections.size());
  fenk::ProfileFile reread;
  reread.Parse(rewritten);
  ReadAll(reread, sections);
  return 0;
}
