// Minimal JSON text output for rekkatool: string escaping and base64.
#pragma once

#include <string>
#include <string_view>

namespace rekkatool {

// A JSON string literal (with quotes) of UTF-8 text; control characters are
// escaped, invalid UTF-8 is passed through replaced by U+FFFD.
std::string JsonString(std::string_view text);
std::string Base64(std::string_view bytes);

}  // namespace rekkatool
