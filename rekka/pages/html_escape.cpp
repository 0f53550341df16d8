#include "rekka/pages/html_escape.h"

namespace rekka::pages {

namespace {
// The growth step of page buffers.
constexpr size_t kGrowth = 0x4000;

void Reserve(std::string* out, size_t more) {
  size_t want = out->size() + more;
  if (want > out->capacity()) out->reserve(want + kGrowth);
}
}  // namespace

void AppendEscapedHtml(std::string* out, std::string_view text, bool append_break) {
  Reserve(out, text.size() + 4);
  size_t plain = 0;  // start of the run of bytes copied as they are
  auto flush = [&](size_t end) { out->append(text.substr(plain, end - plain)); };
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '\n':
        entity = "<BR>";
        break;
      case '\r':
        entity = "";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        continue;
    }
    flush(i);
    out->append(entity);
    plain = i + 1;
  }
  flush(text.size());
  if (append_break) out->append("<BR>");
}

std::string EscapeHtml(std::string_view text, bool append_break) {
  std::string out;
  AppendEscapedHtml(&out, text, append_break);
  return out;
}

void AppendEscapedAttribute(std::string* out, std::string_view text) {
  Reserve(out, text.size());
  for (char c : text) {
    switch (c) {
      case '"':
        out->append("&quot;");
        break;
      case '&':
        out->append("&amp;");
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '\'':
        out->append("&#39;");
        break;
      case '\r':
        out->append("&#13;");
        break;
      case '\n':
        out->append("&#10;");
        break;
      case '\t':
        out->append("&#9;");
        break;
      default:
        out->push_back(c);
    }
  }
}

}  // namespace rekka::pages
