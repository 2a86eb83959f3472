// A file written piece by piece as its bytes arrive, under a temporary name in its folder, and
// put in place under its own name only once it is whole: a reader never sees half a file, and
// nothing but the bytes written so far is ever held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

class StreamedFile {
 public:
  // `folder` is an open descriptor of the folder the file goes into (it stays the caller's);
  // `name` is a plain name in it, never a path.
  StreamedFile(int folder, std::string name);
  // A file never committed is removed.
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // Starts the file afresh: makes the temporary file, or empties the one made before.
  bool Begin();
  // Gathers the pieces (the network hands them over 16 KiB at a time) and writes them out in
  // runs of up to 128 KiB, so a photo costs a few writes rather than one for each piece. A
  // failure to write may so show only at a later Write or at Commit.
  bool Write(const char* data, size_t length);
  // Closes the file (without waiting for the disk) and renames it over `name` (a symbolic link of
  // that name is replaced, never followed). The temporary file is gone afterwards either way.
  bool Commit();
  void Discard();

  uint64_t Size() const { return m_size; }
  // The errno of the step that failed.
  int Error() const { return m_error; }
  const std::string& Name() const { return m_name; }

 private:
  bool Fail();
  bool WriteOut(const char* data, size_t length);
  bool Flush();

  int m_folder;
  std::string m_name;
  std::string m_temporary;
  int m_fd = -1;
  uint64_t m_size = 0;
  std::vector<char> m_pending;  // accepted, not yet written
  int m_error = 0;
};

}  // namespace fenk
