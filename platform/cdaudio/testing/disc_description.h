// A short text describing a disc to synthesise: what the test suites and the
// demo use instead of committed binary images.
//
//   # comment                      blank lines and comments are skipped
//   artist Vantrel Ensemble        disc artist (rest of the line)
//   title First Light              disc title
//   genre misc                     CDDB category, one word (default misc)
//   year 2024
//   track music 30 Morning         KIND LENGTH [TITLE]
//   track data 0:12:40
//
// KIND is music (generated tones), pattern (samples that name their own
// position, for frame-exact checks), silence, or data (a Mode 1 track).
// LENGTH is seconds ("30", "2.5") or minutes:seconds:frames ("0:12:40").
// 1 to 99 tracks, each at least one frame, the disc at most 80 minutes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio::testing {

enum class TrackKind { kMusic, kPattern, kSilence, kData };

struct TrackDescription {
  TrackKind kind = TrackKind::kMusic;
  int frames = 0;  // length in sectors
  std::string title;
};

struct DiscDescription {
  std::string artist;
  std::string title;
  std::string genre = "misc";
  int year = 0;
  std::vector<TrackDescription> tracks;
};

inline constexpr int kMaxDiscFrames = 80 * 60 * 75;

// S_OK and the description, or E_INVALIDARG with a message naming the line.
HRESULT ParseDiscDescription(std::string_view text, DiscDescription* disc, std::string* error);

}  // namespace vantrel::cdaudio::testing
