#include "tunebay/dialogs/search/search_address.h"

#include <cstdio>

namespace tunebay::dialogs {

namespace {

struct SearchEngine {
  const char* host;
  const char* query;  // path and query, %s for the escaped text
};

constexpr SearchEngine kEngines[kSearchEngineCount] = {
    {"www.altavista.com", "/cgi-bin/query?pg=q&kl=XX&q=%s&search=Search"},
    {"search.yahoo.com", "/bin/search?p=%s"},
    {"www.infoseek.com", "/Titles?qt=%s&col=WW&sv=IS"},
    {"search.excite.com", "/search.gw?trace=a&search=%s"},
    {"www.lycos.com", "/cgi-bin/pursuit?matchmode=and&cat=lycos&query=%s"},
    {"www.cddb.com", "/xm/newsearch?q=%s"},
    {"www.dejanews.com", "/dnquery.xp?QRY=%s&DBS=2&defaultOp=AND&maxhits=20&ST=QS&format=terse"},
    {"www.metacrawler.com", "/crawler?general=%s&method=0&target=&region=0&rpp=20&timeout=5&hpe=10"},
};

constexpr char kLyricsHost[] = "lyrics.vantrel.example";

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

std::string WebSearchAddress(int engine, const std::string& text) {
  if (engine < 0 || engine >= kSearchEngineCount) return "";
  return std::string("http://") + kEngines[engine].host + Fill(kEngines[engine].query, EscapeSearchText(text));
}

std::string LyricsSearchAddress(const std::string& artist, const std::string& album, const std::string& song) {
  return std::string("http://") + kLyricsHost + "/search/checknormal.asp?bands=" + EscapeSearchText(artist) +
         "&label=" + EscapeSearchText(album) + "&song=" + EscapeSearchText(song) + "&match=like";
}

}  // namespace tunebay::dialogs
