#include "engine/AlbumRecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/UniqueFd.h"

namespace fenk {
namespace {

using nlohmann::json;

// Names of the states as the file spells them; the enums' order (as engine/AlbumRecord writes).
constexpr const char* kPhotoStates[] = {"pending", "saved", "failed", "skipped"};
constexpr const char* kRunEnds[] = {"running", "complete", "stopped",
                                    "failed",  "blocked",  "incomplete"};

template <typename Enum, size_t N>
Enum FromName(const std::string& name, const char* const (&names)[N], Enum fallback) {
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) {
      return static_cast<Enum>(i);
    }
  }
  return fallback;
}

// A number as the text gave it, before any field's type is asked of it.
struct Number {
  enum class Kind { Signed, Unsigned, Float } kind = Kind::Signed;
  int64_t whole = 0;
  uint64_t positive = 0;
  double real = 0;
};

// The number as a T when T holds it exactly; a fraction, an infinity or a number past T's range
// gives nothing (converting those is what the language leaves undefined).
template <typename T>
std::optional<T> Fit(const Number& number) {
  static_assert(std::is_integral_v<T>);
  using Limits = std::numeric_limits<T>;
  switch (number.kind) {
    case Number::Kind::Signed:
      if (number.whole < 0) {
        if constexpr (Limits::is_signed) {
          if (number.whole >= static_cast<int64_t>(Limits::min())) {
            return static_cast<T>(number.whole);
          }
        }
        return std::nullopt;
      }
      if (static_cast<uint64_t>(number.whole) <= static_cast<uint64_t>(Limits::max())) {
        return static_cast<T>(number.whole);
      }
      return std::nullopt;
    case Number::Kind::Unsigned:
      if (number.positive <= static_cast<uint64_t>(Limits::max())) {
        return static_cast<T>(number.positive);
      }
      return std::nullopt;
    case Number::Kind::Float: {
      const double value = number.real;
      // T's range as powers of two, which a double holds exactly: [-2^d, 2^d) or [0, 2^d).
      const double bound = std::ldexp(1.0, Limits::digits);
      const double lowest = Limits::is_signed ? -bound : 0.0;
      if (!std::isfinite(value) || std::trunc(value) != value || value < lowest || value >= bound) {
        return std::nullopt;
      }
      return static_cast<T>(value);
    }
  }
  return std::nullopt;
}

// Builds the record as the parser reads it. Each open object or array has a place on a stack
// that says what it is; a value is taken by what its container is and, in an object, its name.
class RecordBuilder : public nlohmann::json_sax<json> {
 public:
  RecordBuilder(AlbumRecord& record, size_t allowance) : m_record(record), m_allowance(allowance) {}

  bool Damaged() const { return m_bDamaged; }

  bool null() override { return Other(); }
  bool boolean(bool) override { return Other(); }
  bool number_integer(number_integer_t value) override {
    return Take(Number{Number::Kind::Signed, value, 0, 0});
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Take(Number{Number::Kind::Unsigned, 0, value, 0});
  }
  bool number_float(number_float_t value, const string_t&) override {
    return Take(Number{Number::Kind::Float, 0, 0, value});
  }
  bool string(string_t& value) override;
  bool binary(binary_t&) override { return Other(); }
  bool start_object(std::size_t) override;
  bool key(string_t& name) override;
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override;
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return Fail();
  }

 private:
  // What an open object or array is.
  enum class Place { Root, Pages, Photos, Photo, Runs, Run, Skipped };
  // The field a name in an object stands for; Other for names passed over.
  enum class Field {
    None,
    Other,
    Address,
    Kind,
    Title,
    Pages,
    Photos,
    Runs,
    File,
    State,
    Reason,
    Size,
    Variant,
    Fetched,
    Status,
    Started,
    End,
    Saved,
    Kept,
    Failed,
  };

  bool Fail() {
    m_bDamaged = true;
    return false;
  }
  // Counts what the record takes in memory; past the allowance the record is damaged.
  bool Charge(size_t bytes) {
    if (bytes > m_allowance - m_charged) {
      return Fail();
    }
    m_charged += bytes;
    return true;
  }
  Place Top() const { return m_places.back(); }
  bool Open(Place place);
  bool Close();
  // A value that is neither a number nor a string: only where it is passed over.
  bool Other();
  bool Take(const Number& number);
  bool TakeString(std::string& field, string_t& value);

  AlbumRecord& m_record;
  const size_t m_allowance;
  size_t m_charged = 0;
  bool m_bDamaged = false;
  std::vector<Place> m_places;
  Field m_field = Field::None;  // the name read last in the object on top
};

bool RecordBuilder::Open(Place place) {
  if (m_places.size() >= static_cast<size_t>(kDeepestAlbumRecord)) {
    return Fail();
  }
  m_places.push_back(place);
  m_field = Field::None;
  return true;
}

bool RecordBuilder::Close() {
  m_places.pop_back();
  m_field = Field::None;
  return true;
}

bool RecordBuilder::start_object(std::size_t) {
  if (m_places.empty()) {
    return Open(Place::Root);
  }
  switch (Top()) {
    case Place::Photos:
      if (!Charge(sizeof(PhotoRecord))) {
        return false;
      }
      m_record.photos.emplace_back();
      return Open(Place::Photo);
    case Place::Runs:
      if (!Charge(sizeof(RunRecord))) {
        return false;
      }
      m_record.runs.emplace_back();
      return Open(Place::Run);
    case Place::Pages:
      return Fail();  // a page is an address
    case Place::Skipped:
      return Open(Place::Skipped);
    case Place::Root:
    case Place::Photo:
    case Place::Run:
      // A list of the record where one is kept, or a field whose value is not an object.
      if (m_field != Field::Other && m_field != Field::Pages && m_field != Field::Photos &&
          m_field != Field::Runs) {
        return Fail();
      }
      // The old reader passed over "pages", "photos" and "runs" that were not lists.
      return Open(Place::Skipped);
  }
  return Fail();
}

bool RecordBuilder::start_array(std::size_t) {
  if (m_places.empty()) {
    return Fail();  // a record is an object
  }
  switch (Top()) {
    case Place::Root:
      switch (m_field) {
        case Field::Pages:
          m_record.pages.clear();  // the last of repeated names counts, as in any JSON reader
          return Open(Place::Pages);
        case Field::Photos:
          m_record.photos.clear();
          return Open(Place::Photos);
        case Field::Runs:
          m_record.runs.clear();
          return Open(Place::Runs);
        case Field::Other:
          return Open(Place::Skipped);
        default:
          return Fail();
      }
    case Place::Photo:
    case Place::Run:
      return m_field == Field::Other ? Open(Place::Skipped) : Fail();
    case Place::Skipped:
      return Open(Place::Skipped);
    case Place::Pages:
    case Place::Photos:
    case Place::Runs:
      return Fail();  // an entry of a list is never a list
  }
  return Fail();
}

bool RecordBuilder::key(string_t& name) {
  struct Name {
    std::string_view text;
    Field field;
  };
  static constexpr Name kRootNames[] = {{"address", Field::Address}, {"kind", Field::Kind},
                                        {"title", Field::Title},     {"pages", Field::Pages},
                                        {"photos", Field::Photos},   {"runs", Field::Runs}};
  static constexpr Name kPhotoNames[] = {{"address", Field::Address}, {"file", Field::File},
                                         {"state", Field::State},     {"reason", Field::Reason},
                                         {"size", Field::Size},       {"variant", Field::Variant},
                                         {"fetched", Field::Fetched}, {"status", Field::Status}};
  static constexpr Name kRunNames[] = {{"started", Field::Started},
                                       {"end", Field::End},
                                       {"saved", Field::Saved},
                                       {"kept", Field::Kept},
                                       {"failed", Field::Failed}};
  auto find = [&name](const auto& names) {
    for (const Name& known : names) {
      if (name == known.text) {
        return known.field;
      }
    }
    return Field::Other;
  };
  switch (Top()) {
    case Place::Root:
      m_field = find(kRootNames);
      break;
    case Place::Photo:
      m_field = find(kPhotoNames);
      break;
    case Place::Run:
      m_field = find(kRunNames);
      break;
    default:
      m_field = Field::Other;
      break;
  }
  return true;
}

bool RecordBuilder::Other() {
  if (m_places.empty()) {
    return Fail();
  }
  switch (Top()) {
    case Place::Skipped:
      return true;
    case Place::Root:
      // "pages", "photos" or "runs" that are not lists were passed over before too.
      return m_field == Field::Other || m_field == Field::Pages || m_field == Field::Photos ||
                     m_field == Field::Runs
                 ? true
                 : Fail();
    case Place::Photo:
    case Place::Run:
      return m_field == Field::Other ? true : Fail();
    default:
      return Fail();
  }
}

bool RecordBuilder::Take(const Number& number) {
  if (m_places.empty()) {
    return Fail();
  }
  switch (Top()) {
    case Place::Photo: {
      PhotoRecord& photo = m_record.photos.back();
      switch (m_field) {
        case Field::Size:
          photo.size = Fit<uint64_t>(number).value_or(0);
          return true;
        case Field::Status:
          photo.status = Fit<long>(number).value_or(0);
          return true;
        case Field::Other:
          return true;
        default:
          return Fail();
      }
    }
    case Place::Run: {
      RunRecord& run = m_record.runs.back();
      // A count is never negative; one that is would only be shown, so it is left out.
      auto count = [&number] {
        const std::optional<int32_t> value = Fit<int32_t>(number);
        return value && *value >= 0 ? *value : 0;
      };
      switch (m_field) {
        case Field::Saved:
          run.saved = count();
          return true;
        case Field::Kept:
          run.kept = count();
          return true;
        case Field::Failed:
          run.failed = count();
          return true;
        case Field::Other:
          return true;
        default:
          return Fail();
      }
    }
    default:
      return Other();  // "version", and numbers passed over
  }
}

bool RecordBuilder::TakeString(std::string& field, string_t& value) {
  if (value.size() > std::string().capacity() && !Charge(value.size())) {
    return false;
  }
  field = value;
  return true;
}

bool RecordBuilder::string(string_t& value) {
  if (m_places.empty()) {
    return Fail();
  }
  switch (Top()) {
    case Place::Root:
      switch (m_field) {
        case Field::Address:
          return TakeString(m_record.address, value);
        case Field::Kind:
          return TakeString(m_record.kind, value);
        case Field::Title:
          return TakeString(m_record.title, value);
        default:
          return Other();
      }
    case Place::Pages:
      if (!Charge(sizeof(std::string))) {
        return false;
      }
      m_record.pages.emplace_back();
      return TakeString(m_record.pages.back(), value);
    case Place::Photo: {
      PhotoRecord& photo = m_record.photos.back();
      switch (m_field) {
        case Field::Address:
          return TakeString(photo.address, value);
        case Field::File:
          return TakeString(photo.file, value);
        case Field::State:
          photo.state = FromName(value, kPhotoStates, PhotoRecord::State::Pending);
          return true;
        case Field::Reason:
          return TakeString(photo.reason, value);
        case Field::Variant:
          return TakeString(photo.variant, value);
        case Field::Fetched:
          return TakeString(photo.fetched, value);
        default:
          return Other();
      }
    }
    case Place::Run: {
      RunRecord& run = m_record.runs.back();
      switch (m_field) {
        case Field::Started:
          return TakeString(run.started, value);
        case Field::End:
          run.end = FromName(value, kRunEnds, RunRecord::End::Running);
          return true;
        default:
          return Other();
      }
    }
    default:
      return Other();
  }
}

// What a record may take in memory for a text of `size` bytes: a few times the text, as a
// record the walk writes takes about twice its text.
size_t AllowanceFor(size_t size) { return 4 * size + (size_t{64} << 10); }

std::string RecordPathIn(const std::string& folder) { return AlbumRecordPath(folder); }

}  // namespace

RecordRead ReadAlbumRecordText(std::string_view text) {
  RecordRead read;
  if (text.size() > kLargestAlbumRecord) {
    read.result = RecordRead::Result::Damaged;
    return read;
  }
  RecordBuilder builder(read.record, AllowanceFor(text.size()));
  bool parsed = false;
  try {
    parsed = json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception&) {
    parsed = false;  // out of memory within the allowance: as damaged as can be
  }
  if (!parsed || builder.Damaged()) {
    read.record = AlbumRecord{};
    read.result = RecordRead::Result::Damaged;
    return read;
  }
  read.result = RecordRead::Result::Read;
  return read;
}

RecordRead ReadAlbumRecordFile(const std::string& folder) {
  RecordRead read;
  const std::string path = RecordPathIn(folder);
  // O_NONBLOCK: a FIFO in the record's place must not hold the reader until someone writes.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file) {
    // A symbolic link is there, but no record: it is put aside like one.
    if (errno == ELOOP) {
      read.result = RecordRead::Result::Damaged;
    }
    return read;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    return read;
  }
  if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kLargestAlbumRecord) {
    read.result = RecordRead::Result::Damaged;
    return read;
  }
  // One byte more than its size, so a file that grew since is seen without copying the text: a
  // growing file is read on up to one byte past the bound.
  std::string text(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (text.size() > kLargestAlbumRecord) {
        break;
      }
      text.resize(std::min<size_t>(text.size() * 2, kLargestAlbumRecord + 1));
    }
    const ssize_t got = ::read(file.Get(), text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return read;  // cannot be read now: as if there were none, and nothing is moved
    }
    if (got == 0) {
      break;
    }
    have += static_cast<size_t>(got);
  }
  text.resize(have);
  return ReadAlbumRecordText(text);
}

bool SetDamagedRecordAside(const std::string& folder) {
  const std::string from = RecordPathIn(folder);
  const std::string to = folder + "/" + kDamagedRecordName;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace fenk
