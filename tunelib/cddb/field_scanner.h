// A small scanner for the field patterns of CDDB reply lines ("%63s%lx
// %255[^/\r\n]/ %255[^\r\n]" and the like). It does what those patterns do,
// over a bounded view, without the undefined behaviour of scanf on
// out-of-range numbers and without running past the end of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::cddb {

class FieldScanner {
 public:
  explicit FieldScanner(std::string_view text) : text_(text) {}

  // " " of a pattern: skips any run of white space, also none.
  void SkipSpace();
  // A literal character; false (nothing consumed) when it is not next.
  bool Literal(char c);
  // A literal word at the current position ("TTITLE").
  bool Word(std::string_view word);
  // "%Ns": skips white space, then up to `max` non-space characters (at
  // least one).
  bool Token(size_t max, std::string* out);
  // "%lx": skips white space, an optional "0x", then hexadecimal digits (at
  // least one). Values above 32 bits saturate at 0xFFFFFFFF.
  bool Hex(uint32_t* out);
  // "%d": skips white space, an optional sign, then decimal digits (at least
  // one). Values beyond the int range saturate.
  bool Decimal(int* out);
  // "%N[^set]": up to `max` characters none of which is in `stop` (at least
  // one).
  bool Until(std::string_view stop, size_t max, std::string* out);

  // The artist of a disc title "ARTIST / TITLE": up to `max` characters
  // before the first " / " of the line (the format's separator, so that a
  // name such as "AC/DC" keeps its own slash), and the separator consumed.
  // False (nothing consumed) when the line has no " / " past its start.
  bool ArtistBeforeTitleSeparator(size_t max, std::string* artist);

  std::string_view Rest() const { return text_.substr(pos_); }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace vantrel::cddb
