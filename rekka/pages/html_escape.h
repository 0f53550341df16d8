// Putting catalogue texts into HTML pages. Texts are UTF-8 bytes as stored;
// markup characters become entities so that a title such as "<b>" shows as
// text, and line feeds become "<BR>" so that comments and lyrics keep their
// lines. All functions append to *out.
#pragma once

#include <string>
#include <string_view>

namespace rekka::pages {

// Element content: LF -> "<BR>", CR dropped, '"' '&' '<' '>' as entities,
// every other byte unchanged. With append_break a "<BR>" follows the text
// (also an empty one).
void AppendEscapedHtml(std::string* out, std::string_view text, bool append_break);
std::string EscapeHtml(std::string_view text, bool append_break);

// A value inside a double- or single-quoted attribute: '"' '&' '<' '>' '\''
// as entities, CR, LF and TAB as character references.
void AppendEscapedAttribute(std::string* out, std::string_view text);

}  // namespace rekka::pages
