// CDDB disc files: the line reader, the record reader and the storing rules
// on any bytes, in both modes of the track times.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tuneport/cddb_disc_rules.h"
#include "tuneport/line_reader.h"
#include "tuneport/xmcd_reader.h"

namespace {

void Examine(const tuneport::XmcdDisc& disc, bool extract) {
  tuneport::DiscNames names = tuneport::SplitDiscTitle(disc.title);
  tuneport::CddbFilter filter({"a", 1, "b", 0});
  (void)filter.Passes(names);
  std::vector<int32_t> times = tuneport::TrackTimes(disc, extract);
  if (!times.empty() && times.size() != disc.tracks.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool extract : {false, true}) {
    std::string copy(reinterpret_cast<const char*>(data), size);
    std::FILE* file = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "rb");
    if (!file) return 0;
    // A small line limit reaches the cutting paths with small inputs.
    tuneport::LineReader lines(file, extract ? 64 : tuneport::LineReader::kDefaultMaxLine);
    tuneport::XmcdReader reader(extract);
    std::string_view line;
    while (lines.Next(&line)) {
      if (reader.Feed(line) == tuneport::XmcdReader::Event::kRecordEnded && reader.disc_ready()) {
        Examine(reader.disc(), extract);
      }
    }
    if (reader.Finish()) Examine(reader.disc(), extract);
    std::fclose(file);
  }
  return 0;
}
