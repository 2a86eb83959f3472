// A file written piece by piece as its bytes arrive, under a temporary name in its folder, and
// put in place under its own name only once it is whole: a reader never sees half a file, and
// nothing but the bytes written so far is ever held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

  int m_folder;
  std::string m_name;
  std::string m_temporary;
  int m_fd = -1;
  uint64_t m_size = 0;
  int m_error = 0;
};

}  // namespace fenk
