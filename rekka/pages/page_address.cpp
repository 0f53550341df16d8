#include "rekka/pages/page_address.h"

#include <cstdio>

namespace rekka::pages {

namespace {

constexpr std::string_view kScheme = "rekka:";
constexpr size_t kMaxAlphaWord = 15;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ConsumePrefix(std::string_view* text, std::string_view prefix) {
  if (text->substr(0, prefix.size()) != prefix) return false;
  text->remove_prefix(prefix.size());
  return true;
}

// One or more hexadecimal digits whose value fits 32 bits.
bool ConsumeHex32(std::string_view* text, uint32_t* value) {
  uint64_t v = 0;
  size_t n = 0;
  for (; n < text->size() && HexDigit((*text)[n]) >= 0; ++n) {
    v = v * 16 + static_cast<uint64_t>(HexDigit((*text)[n]));
    if (v > 0xFFFFFFFFu) return false;
  }
  if (n == 0) return false;
  *value = static_cast<uint32_t>(v);
  text->remove_prefix(n);
  return true;
}

// An optional sign and one or more decimal digits within 32 bits.
bool ConsumeInt32(std::string_view* text, int32_t* value) {
  size_t n = 0;
  bool negative = false;
  if (n < text->size() && ((*text)[n] == '+' || (*text)[n] == '-')) {
    negative = (*text)[n] == '-';
    ++n;
  }
  size_t first_digit = n;
  int64_t v = 0;
  for (; n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9'; ++n) {
    v = v * 10 + ((*text)[n] - '0');
    if (v > int64_t{0x80000000}) return false;
  }
  if (n == first_digit) return false;
  if (negative) v = -v;
  if (v > 0x7FFFFFFF) return false;
  *value = static_cast<int32_t>(v);
  text->remove_prefix(n);
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// What a "%15s" conversion takes: blanks skipped, then up to 15 others.
std::string_view AlphaWord(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && end - start < kMaxAlphaWord && !IsBlank(text[end])) ++end;
  return text.substr(start, end - start);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool FilterOfWord(std::string_view word, char* filter) {
  if (EqualsIgnoringCase(word, "digits")) {
    *filter = kFilterDigits;
  } else if (EqualsIgnoringCase(word, "other")) {
    *filter = kFilterOther;
  } else if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
    *filter = word[0];
  } else {
    return false;
  }
  return true;
}

// The query after the path (starting with "?"); false for a bad alpha word.
bool ParseQuery(std::string_view query, PageAddress* out) {
  std::string_view rest = query;
  if (ConsumePrefix(&rest, "?disc=")) {
    uint32_t id;
    if (!ConsumeHex32(&rest, &id)) return true;  // the index, as no pattern but the path fits
    out->disc_id = id;
    int32_t track;
    if (ConsumePrefix(&rest, "&track=") && ConsumeInt32(&rest, &track)) {
      out->kind = PageKind::kTrack;
      out->track = track;
    } else {
      out->kind = PageKind::kDisc;
    }
    return true;
  }
  if (ConsumePrefix(&rest, "?alpha=")) {
    std::string_view word = AlphaWord(rest);
    if (word.empty()) return true;  // the index
    out->kind = PageKind::kLetter;
    return FilterOfWord(word, &out->filter);
  }
  return true;
}

}  // namespace

std::string DecodeAddressPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    int hi, lo;
    if (path[i] == '%' && i + 2 < path.size() && (hi = HexDigit(path[i + 1])) >= 0 &&
        (lo = HexDigit(path[i + 2])) >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

HRESULT ParsePageAddress(std::string_view address, PageAddress* out) {
  *out = PageAddress{};
  std::string_view rest = address;
  if (!ConsumePrefix(&rest, kScheme)) return INET_E_INVALID_URL;
  size_t path_end = rest.find('?');
  std::string_view raw_path = rest.substr(0, path_end);
  if (raw_path.empty() || raw_path.size() > kMaxAddressPath) return INET_E_INVALID_URL;
  out->path = DecodeAddressPath(raw_path);
  if (out->path.find('\0') != std::string::npos) return INET_E_INVALID_URL;
  if (path_end != std::string_view::npos && !ParseQuery(rest.substr(path_end), out)) {
    return INET_E_INVALID_URL;
  }
  return S_OK;
}

std::string EncodeAddressPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    bool escape = u <= 0x20 || u == 0x7F || c == '%' || c == '?' || c == '#' || c == '"' ||
                  c == '<' || c == '>' || c == '\'';
    if (escape) {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string IndexAddress(std::string_view path) {
  return std::string(kScheme) + EncodeAddressPath(path) + "?";
}

std::string DiscAddress(std::string_view path, uint32_t disc_id) {
  char query[32];
  std::snprintf(query, sizeof query, "?disc=%08x", disc_id);
  return std::string(kScheme) + EncodeAddressPath(path) + query;
}

std::string TrackAddress(std::string_view path, uint32_t disc_id, int32_t track) {
  char query[48];
  std::snprintf(query, sizeof query, "?disc=%08x&track=%d", disc_id, track);
  return std::string(kScheme) + EncodeAddressPath(path) + query;
}

std::string LetterAddress(std::string_view path, char filter) {
  std::string out = std::string(kScheme) + EncodeAddressPath(path) + "?alpha=";
  if (filter >= 'A' && filter <= 'Z') {
    out.push_back(filter);
  } else if (filter == kFilterDigits) {
    out += "digits";
  } else {
    out += "other";
  }
  return out;
}

}  // namespace rekka::pages
