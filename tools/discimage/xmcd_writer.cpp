#include "tools/discimage/xmcd_writer.h"

#include <fstream>
#include <vector>

#include "platform/cdaudio/position.h"
#include "platform/cdaudio/testing/image_writer.h"
#include "tunelib/discid/disc_table.h"

namespace cdt = vantrel::cdaudio::testing;

std::string XmcdText(const cdt::DiscDescription& disc) {
  const vantrel::cdaudio::DiscToc toc = cdt::PlannedToc(disc);
  std::vector<uint32_t> positions;
  for (const auto& track : toc.tracks) positions.push_back(vantrel::cdaudio::FramesToMsf(track.start));
  positions.push_back(vantrel::cdaudio::FramesToMsf(toc.leadout));
  DiscTable table;
  FillDiscTable(&table, toc.TrackCount(), positions.data());

  std::string text = "# xmcd\n#\n# Track frame offsets:\n";
  for (int i = 0; i < table.track_count; ++i) text += "#\t" + std::to_string(table.frame_offsets[i]) + "\n";
  text += "#\n# Disc length: " + std::to_string(table.disc_seconds) + " seconds\n#\n";
  text += "# Revision: 0\n# Submitted via: discimage 1.0\n#\n";
  text += "DISCID=" + FormatDiscId(table.disc_id) + "\n";
  text += "DTITLE=" + disc.artist + " / " + disc.title + "\n";
  text += "DYEAR=" + (disc.year > 0 ? std::to_string(disc.year) : std::string()) + "\n";
  text += "DGENRE=" + disc.genre + "\n";
  for (size_t i = 0; i < disc.tracks.size(); ++i) {
    text += "TTITLE" + std::to_string(i) + "=" + disc.tracks[i].title + "\n";
  }
  text += "EXTD=\n";
  for (size_t i = 0; i < disc.tracks.size(); ++i) text += "EXTT" + std::to_string(i) + "=\n";
  text += "PLAYORDER=\n";
  return text;
}

HRESULT WriteXmcd(const cdt::DiscDescription& disc, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << XmcdText(disc);
  out.close();
  return out ? S_OK : STG_E_WRITEFAULT;
}
