// Search addresses for the Web search engines and the lyrics service. Every
// text is escaped before it goes into an address, so that a title with "&",
// "#", "?", spaces or letters outside ASCII searches for exactly that title.
#pragma once

#include <string>

#include "tunebay/search_services.h"

namespace tunebay::dialogs {

// Trims, turns control characters into spaces, drops repeated spaces, keeps
// ASCII letters, digits, "-" and ".", writes every other byte as "%XX" and
// every space as "+".
std::string EscapeSearchText(const std::string& text);

// The engine's address with the escaped text in place of its %s.
std::string WebSearchAddress(const SearchService& engine, const std::string& text);

// The lyrics address for artist, album and song (any may be empty): the
// lyrics library's lookup when it is chosen and artist and song are known,
// else the Web search engine's search for them and "lyrics".
std::string LyricsSearchAddress(const std::string& lyrics_service, const SearchService& engine,
                                const std::string& artist, const std::string& album, const std::string& song);

}  // namespace tunebay::dialogs
