// The table of contents of the disc in a drive, as the device layer keeps it:
// tracks numbered 1..n whatever numbers the disc uses, each with its start as
// an absolute frame address (LBA, lead-in included: 150 for 0:02:00) and its
// kind, and the lead-out address where the last track ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

struct TocTrack {
  int start = 0;       // absolute frame address of the track's first sector
  bool audio = true;   // false for a data track
};

// The disc's own titles (CD-Text) as UTF-8, each made printable and cut to
// kMaxDiscTextBytes; empty strings where the disc names nothing.
inline constexpr size_t kMaxDiscTextBytes = 255;
struct DiscText {
  std::string artist;
  std::string title;
  std::vector<std::string> track_titles;  // index i holds track i+1

  // True when the disc names its title or any track.
  bool present() const;
  bool operator==(const DiscText&) const = default;
};

// Outside text made safe to show and store: well-formed UTF-8 (Latin-1 bytes
// taken as such when it is not), control characters as spaces, trimmed, and
// cut to `max_bytes` at a character boundary.
std::string CleanDiscText(std::string_view raw, size_t max_bytes = kMaxDiscTextBytes);

struct DiscToc {
  std::vector<TocTrack> tracks;  // index i holds track i+1
  int leadout = 0;               // absolute frame address after the last track
  DiscText text;                 // CD-Text, when the disc carries it

  int TrackCount() const { return static_cast<int>(tracks.size()); }
  // Frames of track t (1-based): up to the next track, or to the lead-out.
  int TrackLength(int t) const;
  int TrackEnd(int t) const { return tracks[static_cast<size_t>(t - 1)].start + TrackLength(t); }
  // Track holding the absolute address, 0 before track 1; the lead-out
  // belongs to the last track.
  int TrackAt(int address) const;
  bool operator==(const DiscToc&) const = default;
};

inline bool operator==(const TocTrack& a, const TocTrack& b) {
  return a.start == b.start && a.audio == b.audio;
}

// S_OK when the table is usable: 1 to 99 tracks, starts from 0 upwards and
// strictly increasing, the lead-out after the last start. Otherwise
// CDAUDIO_E_BAD_TOC.
HRESULT ValidateToc(const DiscToc& toc);

// The media identity the device reports for a disc, as decimal text. It is
// the sum, over all tracks, of each track's start written as a packed MSF
// number (minutes << 16 | seconds << 8 | frames), plus, for discs of fewer
// than three tracks, the lead-out's frame address, so that short discs of
// the same layout but different lengths still differ. The sum is taken modulo
// 2^32. It is stable for a disc and cheap to compute, but far weaker than the
// CDDB disc id; the catalogue keeps it only as a second key.
std::string MediaIdentity(const DiscToc& toc);

}  // namespace vantrel::cdaudio
