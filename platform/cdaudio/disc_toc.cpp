#include "platform/cdaudio/disc_toc.h"

#include "platform/text/utf.h"

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/position.h"

namespace vantrel::cdaudio {

bool DiscText::present() const {
  if (!title.empty() || !artist.empty()) return true;
  for (const std::string& t : track_titles) {
    if (!t.empty()) return true;
  }
  return false;
}

std::string CleanDiscText(std::string_view raw, size_t max_bytes) {
  std::string text = text::IsValidUtf8(raw) ? std::string(raw) : text::Latin1ToUtf8(raw);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.size() > max_bytes) {
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}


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
