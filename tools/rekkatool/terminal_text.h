// Stored texts as rekkatool prints them. On a terminal a control character
// in a title would be obeyed rather than shown (an escape sequence can clear
// the screen, retitle the window or fake other output), so there each one
// is written as a visible escape: \x1b for C0 and DEL, \u009b for C1. Into a
// pipe or a file the bytes go as stored, so that scripts get the data; the
// JSON forms escape by JSON's rules either way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace rekkatool {

// The text with every control character as a visible escape.
std::string EscapeControls(std::string_view utf8);

// What a text looks like on one output stream.
class ShownText {
 public:
  explicit ShownText(std::FILE* stream);
  std::string operator()(std::string_view utf8) const;

 private:
  bool terminal_;
};

}  // namespace rekkatool
