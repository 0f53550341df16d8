#include "tunebay/search_services.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "tunebay/catalogue_access.h"

namespace tunebay {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

// Characters that have no place in an address a browser is given: quotes,
// blanks and the shell's own.
bool IsUnsafe(unsigned char c) {
  return c <= ' ' || c == 0x7f || std::string_view("\"'`<>\\|;$^{}").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

const SearchService* FindBuiltIn(const std::string& id) {
  for (const SearchService& service : BuiltInSearchServices()) {
    if (service.id == id) return &service;
  }
  return nullptr;
}

}  // namespace

const std::vector<SearchService>& BuiltInSearchServices() {
  static const std::vector<SearchService> services = {
      {"duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q=%s"},
      {"musicbrainz", "MusicBrainz", "https://musicbrainz.org/ws/2/release/?query=%s"},
  };
  return services;
}

std::string EngineForOldIndex(int index) {
  // The general engines of the old table (AltaVista, Yahoo!, InfoSeek,
  // Excite, Lycos, DejaNews, MetaCrawler) become the general engine; its
  // music database search becomes the music database.
  constexpr int kOldMusicDatabase = 5;
  return index == kOldMusicDatabase ? "musicbrainz" : BuiltInSearchServices().front().id;
}

AddressCheck CheckSearchAddress(const std::string& address) {
  size_t host = 0;
  if (StartsWithNoCase(address, "https://")) {
    host = 8;
  } else if (StartsWithNoCase(address, "http://")) {
    host = 7;
  } else {
    return AddressCheck::kNotWeb;
  }
  if (host >= address.size() || address[host] == '/' || address[host] == '%') return AddressCheck::kNotWeb;
  if (std::any_of(address.begin(), address.end(), [](char c) { return IsUnsafe(static_cast<unsigned char>(c)); })) {
    return AddressCheck::kUnsafeCharacter;
  }
  const size_t first = address.find("%s");
  if (first == std::string::npos || address.find("%s", first + 2) != std::string::npos) {
    return AddressCheck::kNoPlaceholder;
  }
  return AddressCheck::kUsable;
}

std::string AddressCheckMessage(AddressCheck check) {
  switch (check) {
    case AddressCheck::kUsable: return "";
    case AddressCheck::kNotWeb:
      return "The search address must be a Web address that starts with http:// or https:// and names a "
             "server.";
    case AddressCheck::kNoPlaceholder:
      return "The search address must contain %s exactly once, where the text to search for goes "
             "(for example https://example.org/search?q=%s).";
    case AddressCheck::kUnsafeCharacter:
      return "The search address must not contain spaces, quotes or any of the characters ` < > \\ | ; $ ^ { }.";
  }
  return "";
}

SearchService WebSearchInForce(CatalogueAccess* catalogue) {
  std::string id = BuiltInSearchServices().front().id;
  if (auto stored = catalogue->FindString(kInternetSection, kWebSearchKey)) {
    id = *stored;
  } else if (auto old_index = catalogue->FindInt(kInternetSection, kOldSearchEngineKey)) {
    id = EngineForOldIndex(*old_index);
  }
  if (id == kCustomEngineId) {
    SearchService custom{kCustomEngineId, catalogue->GetString(kInternetSection, kCustomSearchNameKey, ""),
                         catalogue->GetString(kInternetSection, kCustomSearchAddressKey, "")};
    if (!custom.name.empty() && CheckSearchAddress(custom.address) == AddressCheck::kUsable) return custom;
  }
  const SearchService* service = FindBuiltIn(id);
  return service ? *service : BuiltInSearchServices().front();
}

std::string LyricsServiceInForce(CatalogueAccess* catalogue) {
  const std::string id = catalogue->GetString(kInternetSection, kLyricsServiceKey, kLyricsByWebSearch);
  return id == kLyricsByLrclib ? kLyricsByLrclib : kLyricsByWebSearch;
}

}  // namespace tunebay
