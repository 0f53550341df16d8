// One word of a CDDB hello (user, host, program, version). The hello is a
// line of space-separated words, so white space and control characters
// inside a word are replaced by '_': an address such as "a b\nquit" can
// neither add words nor inject a command. An empty word becomes "unknown".
#pragma once

#include <string>
#include <string_view>

namespace vantrel::cddb {

inline std::string HelloWord(std::string_view word) {
  if (word.empty()) return "unknown";
  std::string out(word);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F) c = '_';
  }
  return out;
}

}  // namespace vantrel::cddb
