#include "platform/cdaudio/testing/disc_description.h"

#include <cctype>
#include <charconv>

namespace vantrel::cdaudio::testing {
namespace {

constexpr size_t kMaxText = 255;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view NextWord(std::string_view* rest) {
  *rest = Trim(*rest);
  size_t end = 0;
  while (end < rest->size() && !std::isspace(static_cast<unsigned char>((*rest)[end]))) ++end;
  const std::string_view word = rest->substr(0, end);
  rest->remove_prefix(end);
  *rest = Trim(*rest);
  return word;
}

bool ParseInt(std::string_view s, int* value) {
  if (s.empty() || s.size() > 9) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && end == s.data() + s.size() && *value >= 0;
}

// "30", "2.5" (seconds, up to two decimals) or "m:ss:ff".
bool ParseLength(std::string_view s, int* frames) {
  const size_t colon = s.find(':');
  if (colon != std::string_view::npos) {
    const size_t second = s.find(':', colon + 1);
    int m = 0, sec = 0, f = 0;
    if (second == std::string_view::npos || !ParseInt(s.substr(0, colon), &m) ||
        !ParseInt(s.substr(colon + 1, second - colon - 1), &sec) ||
        !ParseInt(s.substr(second + 1), &f) || sec > 59 || f > 74 || m > 99) {
      return false;
    }
    *frames = (m * 60 + sec) * 75 + f;
    return true;
  }
  const size_t dot = s.find('.');
  int whole = 0;
  if (!ParseInt(s.substr(0, dot), &whole) || whole > 99 * 60) return false;
  int hundredths = 0;
  if (dot != std::string_view::npos) {
    std::string_view fraction = s.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 2 || !ParseInt(fraction, &hundredths)) return false;
    if (fraction.size() == 1) hundredths *= 10;
  }
  *frames = whole * 75 + hundredths * 75 / 100;
  return true;
}

bool ParseKind(std::string_view word, TrackKind* kind) {
  if (word == "music") *kind = TrackKind::kMusic;
  else if (word == "pattern") *kind = TrackKind::kPattern;
  else if (word == "silence") *kind = TrackKind::kSilence;
  else if (word == "data") *kind = TrackKind::kData;
  else return false;
  return true;
}

HRESULT Fail(std::string* error, int line, const char* what) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + what;
  return E_INVALIDARG;
}

}  // namespace

HRESULT ParseDiscDescription(std::string_view text, DiscDescription* disc, std::string* error) {
  if (disc == nullptr) return E_POINTER;
  DiscDescription parsed;
  long total = 0;
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view rest = Trim(text.substr(0, end));
    text.remove_prefix(end == text.size() ? end : end + 1);
    ++line_number;
    if (rest.empty() || rest.front() == '#') continue;
    const std::string_view key = NextWord(&rest);
    if (rest.size() > kMaxText) return Fail(error, line_number, "text too long");
    if (key == "artist") {
      parsed.artist = rest;
    } else if (key == "title") {
      parsed.title = rest;
    } else if (key == "genre") {
      const std::string_view genre = NextWord(&rest);
      if (genre.empty() || !rest.empty()) return Fail(error, line_number, "genre is one word");
      parsed.genre = genre;
    } else if (key == "year") {
      if (!ParseInt(rest, &parsed.year) || parsed.year > 9999) return Fail(error, line_number, "bad year");
    } else if (key == "track") {
      TrackDescription track;
      if (!ParseKind(NextWord(&rest), &track.kind)) return Fail(error, line_number, "unknown track kind");
      if (!ParseLength(NextWord(&rest), &track.frames) || track.frames < 1) {
        return Fail(error, line_number, "bad track length");
      }
      track.title = rest;
      total += track.frames;
      if (parsed.tracks.size() == 99) return Fail(error, line_number, "more than 99 tracks");
      if (total > kMaxDiscFrames) return Fail(error, line_number, "disc longer than 80 minutes");
      parsed.tracks.push_back(std::move(track));
    } else {
      return Fail(error, line_number, "unknown keyword");
    }
  }
  if (parsed.tracks.empty()) return Fail(error, line_number, "no tracks");
  *disc = std::move(parsed);
  return S_OK;
}

}  // namespace vantrel::cdaudio::testing
