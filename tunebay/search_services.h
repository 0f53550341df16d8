// The Web search and lyrics services the tray's "Find" commands open: a
// table of services that take the search text in their address, one engine
// the user defines (a name and an address with %s), and which of them is in
// force by the settings under "Internet".
//
// "Internet\\WebSearch" names the engine ("duckduckgo", "musicbrainz",
// "custom"); while it is unset, an index of the earlier eight-engine table in
// "Internet\\SearchEngine" stands for its nearest service. Anything unknown,
// and a user-defined engine whose stored address is not usable, gives the
// default engine, so that every search opens a real page.
#pragma once

#include <string>
#include <vector>

class CatalogueAccess;

namespace tunebay {

inline constexpr const char* kInternetSection = "Internet";
inline constexpr const char* kWebSearchKey = "WebSearch";
inline constexpr const char* kOldSearchEngineKey = "SearchEngine";
inline constexpr const char* kCustomSearchNameKey = "CustomSearchName";
inline constexpr const char* kCustomSearchAddressKey = "CustomSearchAddress";
inline constexpr const char* kLyricsServiceKey = "LyricsService";

inline constexpr const char* kCustomEngineId = "custom";
inline constexpr const char* kLyricsByWebSearch = "websearch";
inline constexpr const char* kLyricsByLrclib = "lrclib";

struct SearchService {
  std::string id;
  std::string name;
  std::string address;  // https address with one %s for the escaped text
};

// The built-in engines, the default first.
const std::vector<SearchService>& BuiltInSearchServices();

// The nearest built-in engine's id for an index of the earlier table;
// the default for an index it never had.
std::string EngineForOldIndex(int index);

enum class AddressCheck { kUsable, kNotWeb, kNoPlaceholder, kUnsafeCharacter };

// Whether a user-defined address can be used: http(s) with a host, one %s,
// and none of the characters that only a shell or a broken link would hold.
AddressCheck CheckSearchAddress(const std::string& address);

// The message that explains a refused address to the user.
std::string AddressCheckMessage(AddressCheck check);

// The engine in force: its id, display name and address.
SearchService WebSearchInForce(CatalogueAccess* catalogue);

// The lyrics service in force: kLyricsByWebSearch (the default) or
// kLyricsByLrclib.
std::string LyricsServiceInForce(CatalogueAccess* catalogue);

}  // namespace tunebay
