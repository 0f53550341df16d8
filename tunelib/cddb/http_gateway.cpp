#include "tunelib/cddb/http_gateway.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tunelib/cddb/field_scanner.h"
#include "tunelib/cddb/hello_word.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/native_reply.h"
#include "tunelib/cddb/reply_text.h"
#include "vantrel_version.h"

namespace vantrel::cddb {
namespace {

constexpr int kMostTitles = 101;

std::string HexId(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(id));
  return text;
}

std::string HelloParameter(const std::string& email) {
  return "&hello=" + PercentEncode(HelloWord(email)) + "+localhost+Tunebay+" VANTREL_VERSION_SHORT "&proto=1";
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string StoredText(std::string_view raw) { return ReplyFieldToUtf8(raw); }

}  // namespace

std::string PercentEncode(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    auto u = static_cast<unsigned char>(c);
    bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                 u == '-' || u == '.' || u == '_' || u == '~';
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

std::string BuildQueryRequest(const std::string& path, const CddbMatch& disc,
                              const std::string& email) {
  std::string request = path + "?cmd=cddb+query+" + HexId(disc.discId) + "+" +
                        std::to_string(disc.trackCount) + "+";
  for (int i = 0; i < disc.trackCount; ++i) request += std::to_string(disc.frameOffsets[i]) + "+";
  return request + std::to_string(disc.discSeconds) + HelloParameter(email);
}

std::string BuildReadRequest(const std::string& path, const std::string& category, uint32_t id,
                             const std::string& email) {
  return path + "?cmd=cddb+read+" + PercentEncode(category) + "+" + HexId(id) +
         HelloParameter(email);
}

std::string GatewayUrl(const std::string& site, const std::string& request) {
  if (StartsWith(site, "http://") || StartsWith(site, "https://")) {
    std::string base = site;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + request;
  }
  return "http://" + site + "/" + request;
}

HRESULT ParseHttpQueryReply(std::string_view body, CddbMatch* match) {
  FieldScanner scan(body);
  int code = 0;
  if (!scan.Decimal(&code)) return kServerError;
  std::string category, artist, title;
  uint32_t id = 0;
  if (code == 200) {
    // "%d%63s%lx %255[^/\r\n]/ %255[^\r\n]": four fields give an empty title.
    // A " / " is the separator before any other slash.
    if (!scan.Token(63, &category) || !scan.Hex(&id)) return kUnsupportedFormat;
    scan.SkipSpace();
    if (scan.ArtistBeforeTitleSeparator(255, &artist)) {
      scan.SkipSpace();
      scan.Until("\r\n", 255, &title);
    } else {
      if (!scan.Until("/\r\n", 255, &artist)) return kUnsupportedFormat;
      if (scan.Literal('/')) {
        scan.SkipSpace();
        scan.Until("\r\n", 255, &title);
      }
    }
  } else if (code == 202) {
    return kNoMatch;
  } else if (code == 211) {
    std::string_view rest = body;
    std::string_view line;
    if (!NextLine(&rest, &line)) return kUnsupportedFormat;
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);
    // "%63s%lx %255[^/]/ %255[^\r\n]"
    FieldScanner first(rest);
    if (!first.Token(63, &category) || !first.Hex(&id)) return kUnsupportedFormat;
    first.SkipSpace();
    if (!first.ArtistBeforeTitleSeparator(255, &artist) &&
        (!first.Until("/", 255, &artist) || !first.Literal('/'))) {
      return kUnsupportedFormat;
    }
    first.SkipSpace();
    if (!first.Until("\r\n", 255, &title)) return kUnsupportedFormat;
  } else {
    return kServerError;
  }
  if (!artist.empty() && artist.back() == ' ') artist.pop_back();
  match->category = StoredText(category);
  match->discId = id;
  match->artist = StoredText(artist);
  match->title = StoredText(title);
  return S_OK;
}

HRESULT ParseHttpReadReply(std::string_view body, CddbMatch* match) {
  FieldScanner head(body);
  int code = 0;
  if (!head.Decimal(&code) || code != 210) return kServerError;
  std::vector<std::string> titles(kMostTitles);
  int tracks = std::clamp(match->trackCount, 0, kMostTitles);
  std::string disc_title;
  std::string_view rest = body;
  std::string_view line;
  for (;;) {
    bool whole = NextLine(&rest, &line);
    if (!whole) line = rest;
    FieldScanner scan(line);
    int index = 0;
    std::string value;
    if (scan.Word("DTITLE=")) disc_title += scan.Rest().substr(0, scan.Rest().find('\r'));
    if (scan.Word("TTITLE") && scan.Decimal(&index) && scan.Literal('=') &&
        scan.Until("\r\n", 255, &value) && index >= 0) {
      if (index < tracks) titles[static_cast<size_t>(index)] += value;
    }
    if (!whole) break;
  }
  match->trackTitles.assign(static_cast<size_t>(tracks), std::string());
  for (int i = 0; i < tracks; ++i) {
    match->trackTitles[static_cast<size_t>(i)] = StoredText(titles[static_cast<size_t>(i)]);
  }
  if (match->artist.empty() && match->title.empty()) SplitDiscTitle(disc_title, match);
  return S_OK;
}

}  // namespace vantrel::cddb
