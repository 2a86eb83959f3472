// An album record of arbitrary bytes to the record reader. Whatever it takes in, the record it
// gives must write out as a record the reader takes back (our own writing is never damaged), and
// that record must write out the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/AlbumRecordReader.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fenk::RecordRead read = fenk::ReadAlbumRecordText(text);
  if (read.result != fenk::RecordRead::Result::Read) {
    Require(read.record == fenk::AlbumRecord{});
    return 0;
  }
  const std::string written = fenk::AlbumRecordJson(read.record);
  const fenk::RecordRead again = fenk::ReadAlbumRecordText(written);
  Require(again.result == fenk::RecordRead::Result::Read);
  Require(fenk::AlbumRecordJson(again.record) == written);
  return 0;
}
