#include "tuneport/line_reader.h"

#include <cstring>

namespace tuneport {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

LineReader::LineReader(std::FILE* file, size_t max_line)
    : file_(file), max_line_(max_line), buffer_(kChunk) {}

bool LineReader::Fill() {
  if (eof_) return false;
  size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  begin_ = 0;
  end_ = n;
  if (n == 0) eof_ = true;
  return n > 0;
}

bool LineReader::Next(std::string_view* line) {
  cut_ = false;
  line_.clear();
  bool any = false;  // something of this line was read (an empty line counts)
  for (;;) {
    if (begin_ == end_ && !Fill()) break;
    const char* start = buffer_.data() + begin_;
    size_t available = end_ - begin_;
    const void* found = std::memchr(start, '\n', available);
    size_t take = found ? static_cast<size_t>(static_cast<const char*>(found) - start) : available;
    any = true;
    // The usual case: the whole line sits in the buffer, no copy.
    if (found && line_.empty() && !cut_) {
      begin_ += take + 1;
      position_ += take + 1;
      std::string_view view(start, take);
      if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
      if (view.size() > max_line_) {
        view = view.substr(0, max_line_);
        cut_ = true;
      }
      *line = view;
      return true;
    }
    size_t room = max_line_ + 1 > line_.size() ? max_line_ + 1 - line_.size() : 0;
    size_t keep = take < room ? take : room;
    line_.append(start, keep);
    if (keep < take) cut_ = true;
    begin_ += take;
    position_ += take;
    if (found) {
      ++begin_;
      ++position_;
      break;
    }
  }
  if (!any) return false;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.size() > max_line_) {
    line_.resize(max_line_);
    cut_ = true;
  }
  *line = line_;
  return true;
}

}  // namespace tuneport
