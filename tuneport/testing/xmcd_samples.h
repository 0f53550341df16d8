// Generated CDDB disc files for tests and the benchmark: many discs one
// after another in one file, each with the usual header, continuation lines
// and trailing extended data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tuneport::testing {

// Disc i of a generated file: an id shaped like a real one (checksum byte,
// length in seconds, track count), so that the discs spread over the
// catalogue's buckets as real collections do; seed varies the checksums.
inline uint32_t SampleDiscId(uint32_t seed, int i) {
  uint32_t n = static_cast<uint32_t>(i);
  return ((n + seed) % 255) << 24 | (1800 + n / 255) << 8 | 12;
}

inline std::string SampleDisc(uint32_t id, int i) {
  char line[256];
  std::string out = "# xmcd\n#\n# Track frame offsets:\n";
  for (int t = 0; t < 12; ++t) {
    std::snprintf(line, sizeof line, "#\t%d\n", 150 + t * 15000);
    out += line;
  }
  out += "#\n# Disc length: 2410 seconds\n#\n# Revision: 2\n# Submitted via: sampler 1.0\n#\n";
  std::snprintf(line, sizeof line, "DISCID=%08x\nDTITLE=Artist %d / Album %d\n", id, i % 997, i);
  out += line;
  out += "DYEAR=1999\nDGENRE=Rock\n";
  for (int t = 0; t < 12; ++t) {
    std::snprintf(line, sizeof line, "TTITLE%d=Song %d of disc %d\n", t, t + 1, i);
    out += line;
  }
  out += "EXTD=\n";
  for (int t = 0; t < 12; ++t) {
    std::snprintf(line, sizeof line, "EXTT%d=\n", t);
    out += line;
  }
  out += "PLAYORDER=\n";
  return out;
}

inline std::string SampleFile(int discs, uint32_t seed) {
  std::string out;
  out.reserve(static_cast<size_t>(discs) * 900);
  for (int i = 0; i < discs; ++i) out += SampleDisc(SampleDiscId(seed, i), i);
  return out;
}

}  // namespace tuneport::testing
