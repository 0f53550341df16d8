#include "tuneport/xmcd_reader.h"

#include "tuneport/text_rules.h"

namespace tuneport {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view SkipSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether line starts with "TTITLE<n>=" (n in decimal, no leading zeros).
bool StartsWithTrackKey(std::string_view line, size_t n) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  if (line.size() < 6 + count + 1 || line.compare(0, 6, "TTITLE") != 0) return false;
  for (size_t i = 0; i < count; ++i) {
    if (line[6 + i] != digits[count - 1 - i]) return false;
  }
  return line[6 + count] == '=';
}

// Leading decimal number with an optional sign, as scanf's %d reads it
// (white space first); values beyond the 32-bit range are clamped.
bool ReadInt(std::string_view s, int32_t* value) {
  s = SkipSpace(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    if (v < (int64_t{1} << 32)) v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void XmcdReader::Start() {
  disc_ = XmcdDisc{};
  in_record_ = true;
  broken_ = false;
  in_offsets_ = false;
  ready_ = false;
  text_bytes_ = 0;
}

void XmcdReader::End() {
  in_record_ = false;
  in_offsets_ = false;
  ready_ = !broken_;
  if (!ready_) return;
  CleanOutsideText(&disc_.title);
  for (std::string& t : disc_.tracks) CleanOutsideText(&t);
}

XmcdReader::Event XmcdReader::Feed(std::string_view line) {
  if (!in_record_) {
    if (StartsWith(line, "# xmcd")) Start();
    return Event::kNone;
  }
  if (StartsWith(line, ".") || StartsWith(line, "EXTD=")) {
    End();
    return Event::kRecordEnded;
  }
  if (!broken_ && !StartsWith(line, "#")) {
    ReadDataLine(line);
  } else if (extract_times_) {
    ExamineComment(line);
  }
  return Event::kNone;
}

bool XmcdReader::Finish() {
  if (!in_record_) {
    ready_ = false;
    return false;
  }
  End();
  return ready_;
}

void XmcdReader::AddText(std::string* to, std::string_view text) {
  text_bytes_ += text.size();
  if (text_bytes_ > kMaxRecordText) {
    broken_ = true;
    return;
  }
  to->append(text);
}

void XmcdReader::ReadDataLine(std::string_view line) {
  if (StartsWith(line, "DISCID=")) {
    ReadDiscIds(line.substr(7));
  } else if (StartsWith(line, "DTITLE=")) {
    AddText(&disc_.title, line.substr(7));
  } else if (StartsWith(line, "TTITLE")) {
    ReadTrackTitle(line);
  }
}

// Ids of eight hexadecimal digits at most, separated by commas; what follows
// the digits of a field is not looked at. A field without a digit breaks the
// record.
void XmcdReader::ReadDiscIds(std::string_view list) {
  for (;;) {
    size_t comma = list.find(',');
    std::string_view field = SkipSpace(list.substr(0, comma));
    uint32_t id = 0;
    size_t digits = 0;
    for (; digits < field.size() && digits < 8; ++digits) {
      int d = HexDigit(field[digits]);
      if (d < 0) break;
      id = id * 16 + static_cast<uint32_t>(d);
    }
    if (digits == 0) {
      broken_ = true;
      return;
    }
    disc_.ids.push_back(id);
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

void XmcdReader::ReadTrackTitle(std::string_view line) {
  size_t k = disc_.tracks.size();
  if (StartsWithTrackKey(line, k)) {
    if (k >= kMaxTracks) {
      broken_ = true;
      return;
    }
    disc_.tracks.emplace_back();
    AddText(&disc_.tracks.back(), line.substr(line.find('=') + 1));
  } else if (k >= 1 && StartsWithTrackKey(line, k - 1)) {
    AddText(&disc_.tracks.back(), line.substr(line.find('=') + 1));
  } else {
    broken_ = true;
  }
}

// The comment header: "Track frame offsets:" followed by one offset a line,
// and "Disc length: N seconds".
void XmcdReader::ExamineComment(std::string_view line) {
  if (in_offsets_) {
    std::string_view rest = SkipSpace(line.empty() ? line : line.substr(1));
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || !SkipSpace(rest.substr(digits)).empty() ||
        disc_.offsets.size() >= kMaxTracks) {
      in_offsets_ = false;
      return;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < digits && v <= UINT32_MAX; ++i) v = v * 10 + static_cast<uint64_t>(rest[i] - '0');
    disc_.offsets.push_back(v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v));
    return;
  }
  if (line.find("Track frame offsets:") != std::string_view::npos && disc_.offsets.empty()) {
    in_offsets_ = true;
    return;
  }
  if (disc_.disc_length == 0 && line.size() > 1) {
    constexpr std::string_view kLength = "Disc length:";
    size_t at = line.find(kLength, 1);
    if (at != std::string_view::npos) {
      int32_t seconds = 0;
      if (ReadInt(line.substr(at + kLength.size()), &seconds)) disc_.disc_length = seconds;
    }
  }
}

}  // namespace tuneport
