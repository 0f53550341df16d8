#include "tunebay/dialogs/search/search_address.h"

#include <cstdio>

namespace tunebay::dialogs {

namespace {

constexpr char kLyricsLookup[] = "https://lrclib.net/api/get";

bool PassesUnchanged(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Puts text in place of the one %s of format.
std::string Fill(const char* format, const std::string& text) {
  std::string out(format);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

}  // namespace

std::string EscapeSearchText(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::string out;
  for (const char ch : trimmed) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 27) c = ' ';
    if (c == ' ') {
      if (!out.empty() && out.back() == '+') continue;
      out += '+';
    } else if (PassesUnchanged(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string WebSearchAddress(const SearchService& engine, const std::string& text) {
  return Fill(engine.address.c_str(), EscapeSearchText(text));
}

std::string LyricsSearchAddress(const std::string& lyrics_service, const SearchService& engine,
                                const std::string& artist, const std::string& album, const std::string& song) {
  const bool lookup = lyrics_service == kLyricsByLrclib && !EscapeSearchText(artist).empty() &&
                      !EscapeSearchText(song).empty();
  if (lookup) {
    std::string address = std::string(kLyricsLookup) + "?artist_name=" + EscapeSearchText(artist) +
                          "&track_name=" + EscapeSearchText(song);
    if (!EscapeSearchText(album).empty()) address += "&album_name=" + EscapeSearchText(album);
    return address;
  }
  std::string words;
  for (const std::string* part : {&artist, &album, &song}) {
    if (!EscapeSearchText(*part).empty()) words += *part + " ";
  }
  return WebSearchAddress(engine, words + "lyrics");
}

}  // namespace tunebay::dialogs
