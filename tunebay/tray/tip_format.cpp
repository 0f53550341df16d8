/*
 * Builds the tooltip text by expanding a format string against a snapshot of the player.
 * TipSourceOf takes the snapshot, and FormatTip walks the format once, asking CodeValue for each
 * percent code and cutting the result at the end. The snapshot borrows the engine's disc and play
 * order through pointers, so it must be used while those still stand. Order times add up the
 * tracks before the playing entry, which is looked up again for each code that needs it.
 */
#include "tunebay/tray/tip_format.h"

#include <cstdio>

#include "platform/cdaudio/position.h"
#include "tunebay/play_order.h"

namespace tunebay::tray {

namespace cd = vantrel::cdaudio;

namespace {

std::string MinutesSeconds(int seconds) {
  if (seconds < 0) seconds = 0;
  char text[24];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

bool HasTrack(int state) { return state == kStatePlaying || state == kStatePaused; }

int TrackIndex(const TipSource& s) { return cd::TmsfTrack(s.position) - 1; }

// Must hold before a track's title or length is read: position 0 gives index -1, and a position
// can name track 99 on a disc of twelve.
bool ValidTrack(const TipSource& s) {
  const int i = TrackIndex(s);
  return s.disc && i >= 0 && i < s.disc->table.track_count && i < 100;
}

int OffsetSeconds(uint32_t tmsf) { return cd::TmsfMinutes(tmsf) * 60 + cd::TmsfSeconds(tmsf); }

int OffsetFrames(uint32_t tmsf) { return OffsetSeconds(tmsf) * cd::kFramesPerSecond + cd::TmsfFrames(tmsf); }

// The order entry that is playing: among the entries before the next order
// position, the last one holding the position's track.
int CurrentOrderEntry(const TipSource& s) {
  // A next position of 0, below 0 or past the count means the whole order is searched. With tracks
  // 1 2 3 1 2 3 and track 2 playing, next position 3 finds entry 1, while -1 finds entry 4.
  const int end = s.next_order_position > 0 && s.next_order_position <= s.order_count
                      ? s.next_order_position
                      : s.order_count;
  const int track = TrackIndex(s);
  for (int i = end - 1; i >= 0; --i) {
    if (s.order[i] == track) return i;
  }
  return -1;
}

int OrderTotalSeconds(const TipSource& s) {
  // Frames are summed first and divided once, so two tracks of 10.5 seconds give 21 seconds, not
  // 20.
  int64_t frames = 0;
  for (int i = 0; i < s.order_count; ++i) frames += TrackFrames(s.disc->table, s.order[i]);
  return static_cast<int>(frames / cd::kFramesPerSecond);
}

// Seconds from the start of the order; -1 when the track is not in it.
int OrderElapsedSeconds(const TipSource& s) {
  // Position 0 matches no entry, so without this an idle player would show "?" instead of 0:00.
  if (s.state == kStateIdle) return 0;
  const int entry = CurrentOrderEntry(s);
  if (entry < 0) return -1;
  int64_t frames = OffsetFrames(s.position);
  for (int i = 0; i < entry; ++i) frames += TrackFrames(s.disc->table, s.order[i]);
  return static_cast<int>(frames / cd::kFramesPerSecond);
}

int TrackSeconds(const TipSource& s) { return TrackFrames(s.disc->table, TrackIndex(s)) / cd::kFramesPerSecond; }

// The value of one code, empty when the state has none.
std::string CodeValue(char code, const TipSource& s) {
  const bool disc = s.state != kStateNotReady && s.disc;
  const bool track = HasTrack(s.state) && ValidTrack(s);
  switch (code) {
    case 'a': return disc ? s.disc->artist : "";
    case 'D': return disc ? s.disc->title : "";
    case 'd': return track ? s.disc->track_titles[TrackIndex(s)] : "";
    case 'n': {
      if (!track) return "";
      const int entry = CurrentOrderEntry(s);
      return entry < 0 ? "" : std::to_string(entry + 1);
    }
    case 't': return track ? MinutesSeconds(TrackSeconds(s)) : "";
    case 'e': return track ? MinutesSeconds(OffsetSeconds(s.position)) : "";
    // An offset past the track's end makes this negative, which MinutesSeconds turns into 0:00.
    case 'r': return track ? MinutesSeconds(TrackSeconds(s) - OffsetSeconds(s.position)) : "";
    case 'T': return disc ? MinutesSeconds(OrderTotalSeconds(s)) : "";
    case 'E':
    case 'R': {
      if (!disc) return "";
      const int elapsed = OrderElapsedSeconds(s);
      if (elapsed < 0) return "?";
      // With tracks of 1:40 and the third entry at 0:30, elapsed is 200 + 30 seconds, 3:50, and
      // 16:10 of 20:00 remains.
      return MinutesSeconds(code == 'E' ? elapsed : OrderTotalSeconds(s) - elapsed);
    }
    case 's': return StatusWord(s.state);
    // An unknown code stands for itself, which is also how a doubled percent sign yields one.
    default: return std::string(1, code);
  }
}

// Cuts to kMaxTipText bytes without splitting a UTF-8 character.
void CutToLimit(std::string* text) {
  if (text->size() <= kMaxTipText) return;
  // The byte tested is the first one dropped; if it continues a character, the cut moves back to
  // that character's lead byte.
  size_t end = kMaxTipText;
  while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80) --end;
  text->resize(end);
}

}  // namespace

const char* StatusWord(int state) {
  switch (state) {
    case kStateIdle: return "Idle";
    case kStatePlaying: return "Playing";
    case kStatePaused: return "Paused";
    default: return "Not ready";
  }
}

TipFormatSetting TipFormatFor(int state) {
  switch (state) {
    case kStatePlaying: return {"TipFmt", "%d - %e"};
    case kStatePaused: return {"PausedTipFmt", "%d - %e [paused]"};
    case kStateIdle: return {"StoppedTipFmt", "%a / %D"};
    default: return {"NotReadyTipFmt", "No audio CD or disk not ready"};
  }
}

TipSource TipSourceOf(const CPlayerWnd& engine) {
  TipSource s;
  s.state = engine.state();
  if (s.state == kStatePlaying) s.position = engine.lastPosition();
  if (s.state == kStatePaused) s.position = engine.pausedPosition();
  s.disc = &engine.disc();
  s.order = engine.playOrder();
  s.order_count = engine.playOrderCount();
  s.next_order_position = engine.nextOrderPosition();
  return s;
}

std::string FormatTip(const std::string& format, const TipSource& source) {
  std::string out;
  // The last value added may overshoot the limit, so the cut after the loop is still needed.
  for (size_t i = 0; i < format.size() && out.size() <= kMaxTipText; ++i) {
    const char c = format[i];
    if ((c == '\\' || c == '%') && i + 1 == format.size()) break;  // a lone escape at the end
    if (c == '\\') {
      const char next = format[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else if (c == '%') {
      // Values go in unscanned, so a percent sign or backslash in a title stays literal.
      out += CodeValue(format[++i], source);
    } else {
      out += c;
    }
  }
  CutToLimit(&out);
  if (out.empty() && source.state == kStateIdle) out = "Tunebay idle";
  return out;
}

}  // namespace tunebay::tray
