#include "platform/cdaudio/disc_toc.h"

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/position.h"

namespace vantrel::cdaudio {

int DiscToc::TrackLength(int t) const {
  const int next = t < TrackCount() ? tracks[static_cast<size_t>(t)].start : leadout;
  return next - tracks[static_cast<size_t>(t - 1)].start;
}

int DiscToc::TrackAt(int address) const {
  int found = 0;
  for (int t = 1; t <= TrackCount(); ++t) {
    if (address >= tracks[static_cast<size_t>(t - 1)].start) found = t;
  }
  return found;
}

HRESULT ValidateToc(const DiscToc& toc) {
  const int n = toc.TrackCount();
  if (n < 1 || n > kMaxTracks) return CDAUDIO_E_BAD_TOC;
  int previous = -1;
  for (const TocTrack& track : toc.tracks) {
    if (track.start <= previous) return CDAUDIO_E_BAD_TOC;
    previous = track.start;
  }
  if (toc.tracks.front().start < 0 || toc.leadout <= previous) return CDAUDIO_E_BAD_TOC;
  // 255 minutes is what a packed MSF position can express.
  if (toc.leadout >= 256 * 60 * kFramesPerSecond) return CDAUDIO_E_BAD_TOC;
  return S_OK;
}

std::string MediaIdentity(const DiscToc& toc) {
  uint32_t sum = 0;
  for (const TocTrack& track : toc.tracks) {
    const int m = track.start / (60 * kFramesPerSecond);
    const int s = track.start / kFramesPerSecond % 60;
    const int f = track.start % kFramesPerSecond;
    sum += static_cast<uint32_t>(m) << 16 | static_cast<uint32_t>(s) << 8 |
           static_cast<uint32_t>(f);
  }
  if (toc.TrackCount() < 3) sum += static_cast<uint32_t>(toc.leadout);
  return std::to_string(sum);
}

}  // namespace vantrel::cdaudio
