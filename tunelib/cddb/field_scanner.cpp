#include "tunelib/cddb/field_scanner.h"

#include <algorithm>
#include <climits>

namespace vantrel::cddb {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void FieldScanner::SkipSpace() {
  while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
}

bool FieldScanner::Literal(char c) {
  if (AtEnd() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

bool FieldScanner::Word(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool FieldScanner::Token(size_t max, std::string* out) {
  SkipSpace();
  size_t start = pos_;
  while (!AtEnd() && !IsSpace(text_[pos_]) && pos_ - start < max) ++pos_;
  if (pos_ == start) return false;
  out->assign(text_.substr(start, pos_ - start));
  return true;
}

bool FieldScanner::Hex(uint32_t* out) {
  SkipSpace();
  size_t start = pos_;
  if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
    if (pos_ + 2 < text_.size() && HexValue(text_[pos_ + 2]) >= 0) pos_ += 2;
  }
  uint64_t value = 0;
  size_t digits = 0;
  while (!AtEnd() && HexValue(text_[pos_]) >= 0) {
    value = value * 16 + static_cast<uint64_t>(HexValue(text_[pos_]));
    if (value > UINT32_MAX) value = UINT32_MAX + uint64_t{1};
    ++pos_;
    ++digits;
  }
  if (digits == 0) {
    pos_ = start;
    return false;
  }
  *out = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
  return true;
}

bool FieldScanner::Decimal(int* out) {
  SkipSpace();
  size_t start = pos_;
  bool negative = false;
  if (!AtEnd() && (text_[pos_] == '-' || text_[pos_] == '+')) {
    negative = text_[pos_] == '-';
    ++pos_;
  }
  int64_t value = 0;
  size_t digits = 0;
  while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
    value = value * 10 + (text_[pos_] - '0');
    if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
    ++pos_;
    ++digits;
  }
  if (digits == 0) {
    pos_ = start;
    return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  *out = static_cast<int>(value);
  return true;
}

bool FieldScanner::Until(std::string_view stop, size_t max, std::string* out) {
  size_t start = pos_;
  while (!AtEnd() && stop.find(text_[pos_]) == std::string_view::npos && pos_ - start < max) ++pos_;
  if (pos_ == start) return false;
  out->assign(text_.substr(start, pos_ - start));
  return true;
}

bool FieldScanner::ArtistBeforeTitleSeparator(size_t max, std::string* artist) {
  std::string_view line = Rest();
  line = line.substr(0, line.find_first_of("\r\n"));
  const size_t at = line.find(" / ");
  if (at == std::string_view::npos || at == 0) return false;
  artist->assign(line.substr(0, std::min(at, max)));
  pos_ += at + 3;
  return true;
}

}  // namespace vantrel::cddb
