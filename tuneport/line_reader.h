// Reads a text file line by line in bounded memory: each line without its
// end (LF or CR LF), cut to a maximum length (the rest of an overlong line is
// read and dropped). Tracks how many bytes were consumed, for progress.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tuneport {

class LineReader {
 public:
  static constexpr size_t kDefaultMaxLine = 1 << 20;

  // file stays the caller's; it must outlive the reader.
  explicit LineReader(std::FILE* file, size_t max_line = kDefaultMaxLine);

  // The next line, valid until the next call. False at the end of the file
  // (or on a read error); a last line without a line end is still returned.
  bool Next(std::string_view* line);
  // Bytes consumed so far, line ends included.
  uint64_t position() const { return position_; }
  // Whether the line last returned was cut.
  bool cut() const { return cut_; }

 private:
  bool Fill();

  std::FILE* file_;
  size_t max_line_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  std::string line_;
  uint64_t position_ = 0;
  bool cut_ = false;
};

}  // namespace tuneport
