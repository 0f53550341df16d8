#include "tools/rekkatool/terminal_text.h"

#include <unistd.h>

namespace rekkatool {

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char escape[8];
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", next);
      out += escape;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

ShownText::ShownText(std::FILE* stream) : terminal_(::isatty(fileno(stream)) == 1) {}

std::string ShownText::operator()(std::string_view utf8) const {
  return terminal_ ? EscapeControls(utf8) : std::string(utf8);
}

}  // namespace rekkatool
