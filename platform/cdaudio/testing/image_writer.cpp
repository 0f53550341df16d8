#include "platform/cdaudio/testing/image_writer.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "platform/cdaudio/position.h"
#include "platform/cdaudio/testing/track_synth.h"

namespace vantrel::cdaudio::testing {
namespace {

std::string CueText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') c = '\'';  // a cue sheet has no escape for quotes
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

std::string CueMsf(int frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", frames / (60 * kFramesPerSecond),
                frames / kFramesPerSecond % 60, frames % kFramesPerSecond);
  return text;
}

}  // namespace

DiscToc PlannedToc(const DiscDescription& disc) {
  DiscToc toc;
  int address = kLeadInFrames;
  for (const TrackDescription& track : disc.tracks) {
    toc.tracks.push_back({address, track.kind != TrackKind::kData});
    address += track.frames;
  }
  toc.leadout = address;
  return toc;
}

HRESULT WriteDiscImage(const DiscDescription& disc, const std::string& cue_path) {
  if (cue_path.size() < 5 || cue_path.substr(cue_path.size() - 4) != ".cue") return E_INVALIDARG;
  const std::string bin_path = cue_path.substr(0, cue_path.size() - 4) + ".bin";
  const size_t slash = bin_path.rfind('/');
  const std::string bin_name = slash == std::string::npos ? bin_path : bin_path.substr(slash + 1);

  std::ofstream cue(cue_path, std::ios::binary | std::ios::trunc);
  cue << "REM generated disc image\n";
  if (!disc.artist.empty()) cue << "PERFORMER \"" << CueText(disc.artist) << "\"\n";
  if (!disc.title.empty()) cue << "TITLE \"" << CueText(disc.title) << "\"\n";
  cue << "FILE \"" << CueText(bin_name) << "\" BINARY\n";
  const DiscToc toc = PlannedToc(disc);
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    const TrackDescription& track = disc.tracks[i];
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", i + 1);
    cue << "  TRACK " << number << (track.kind == TrackKind::kData ? " MODE1/2352\n" : " AUDIO\n");
    if (!track.title.empty()) cue << "    TITLE \"" << CueText(track.title) << "\"\n";
    cue << "    INDEX 01 " << CueMsf(toc.tracks[i].start - kLeadInFrames) << "\n";
  }
  cue.close();
  if (!cue) return STG_E_WRITEFAULT;

  std::ofstream bin(bin_path, std::ios::binary | std::ios::trunc);
  std::array<uint8_t, kSectorBytes> sector{};
  for (size_t i = 0; i < disc.tracks.size() && bin; ++i) {
    TrackSynth synth(disc.tracks[i].kind, static_cast<int>(i), toc.tracks[i].start,
                     disc.tracks[i].frames);
    for (int s = 0; s < disc.tracks[i].frames && bin; ++s) {
      synth.NextSector(sector.data());
      bin.write(reinterpret_cast<const char*>(sector.data()), kSectorBytes);
    }
  }
  bin.close();
  return bin ? S_OK : STG_E_WRITEFAULT;
}

}  // namespace vantrel::cdaudio::testing
