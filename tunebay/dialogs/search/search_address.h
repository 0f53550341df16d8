// Search addresses for the Web search engines and the lyrics service. Every
// text is escaped before it goes into an address, so that a title with "&",
// "#", "?", spaces or letters outside ASCII searches for exactly that title.
#pragma once

#include <string>

namespace tunebay::dialogs {

inline constexpr int kSearchEngineCount = 8;

// Trims, turns control characters into spaces, drops repeated spaces, keeps
// ASCII letters, digits, "-" and ".", writes every other byte as "%XX" and
// every space as "+".
std::string EscapeSearchText(const std::string& text);

// "http://" host, path and query of the engine with the escaped text; empty
// for an engine index outside 0..7.
std::string WebSearchAddress(int engine, const std::string& text);

// The lyrics service's address for artist, album and song, each escaped.
std::string LyricsSearchAddress(const std::string& artist, const std::string& album, const std::string& song);

}  // namespace tunebay::dialogs
