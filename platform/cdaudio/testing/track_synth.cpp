// Music-like tones: a plucked pentatonic melody over a soft chord pad and a
// walking bass, one key per track, with a fade at each end. Deterministic
// for a given track index.
#include "platform/cdaudio/testing/track_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace vantrel::cdaudio::testing {
namespace {

constexpr double kRate = 44100.0;
constexpr int kSamplesPerSector = 588;
constexpr double kTempo = 96.0;                          // beats a minute
constexpr double kEighth = kRate * 60.0 / kTempo / 2.0;  // samples an eighth note
constexpr int kRoots[] = {57, 60, 62, 55, 64, 53};       // A3 C4 D4 G3 E4 F3
constexpr int kPentatonic[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
constexpr int kProgression[] = {0, 9, 5, 7};             // I vi IV V, two bars each

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Small deterministic hash, so any note can be computed without state.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Melody degree of eighth note e: a walk over the scale, some notes left out.
int MelodyNote(int track, long e, bool* rest) {
  const uint32_t h = Mix(static_cast<uint32_t>(track * 7919 + e));
  *rest = (h & 7) == 0;
  int degree = 4;
  for (long i = std::max(0L, e - 6); i <= e; ++i) {
    degree += static_cast<int>(Mix(static_cast<uint32_t>(track * 104729 + i)) % 5) - 2;
  }
  degree = std::clamp(degree, 0, 9);
  return kRoots[track % 6] + 12 + kPentatonic[degree];
}

double Pluck(double hz, double t) {
  if (t < 0) return 0;
  const double attack = std::min(1.0, t / 0.005);
  const double decay = std::exp(-t / 0.35);
  const double w = 2 * std::numbers::pi * hz * t;
  return attack * decay *
         (std::sin(w) + 0.5 * std::sin(2 * w) + 0.22 * std::sin(3 * w) + 0.1 * std::sin(4 * w));
}

int16_t ToSample(double v) {
  v = std::tanh(v);  // soft ceiling, never a hard clip
  return static_cast<int16_t>(std::lround(v * 30000.0));
}

}  // namespace

TrackSynth::TrackSynth(TrackKind kind, int index, int start, int frames)
    : kind_(kind), index_(index), start_(start), frames_(frames) {}

void TrackSynth::NextSector(uint8_t* sector) {
  switch (kind_) {
    case TrackKind::kMusic: MusicSector(sector); break;
    case TrackKind::kPattern: PatternSector(sector); break;
    case TrackKind::kSilence: std::memset(sector, 0, 2352); break;
    case TrackKind::kData: DataSector(sector); break;
  }
  ++sector_;
}

void TrackSynth::MusicSector(uint8_t* sector) {
  const double length = static_cast<double>(frames_) * kSamplesPerSector;
  const int root = kRoots[index_ % 6];
  for (int k = 0; k < kSamplesPerSector; ++k) {
    const double n = static_cast<double>(sector_) * kSamplesPerSector + k;
    const double t = n / kRate;
    const long eighth = static_cast<long>(n / kEighth);
    double left = 0, right = 0;
    // Melody: the sounding note and the tails of the three before it.
    for (long e = std::max(0L, eighth - 3); e <= eighth; ++e) {
      bool rest = false;
      const int note = MelodyNote(index_, e, &rest);
      if (rest) continue;
      const double v = 0.28 * Pluck(NoteHz(note), (n - static_cast<double>(e) * kEighth) / kRate);
      const double pan = (e % 2 == 0) ? 0.35 : 0.65;
      left += v * (1 - pan);
      right += v * pan;
    }
    // Bass on every beat: root and fifth of the current chord.
    const long beat = eighth / 2;
    const int chord = root + kProgression[(beat / 8) % 4];
    const int bass = chord - 24 + ((beat % 2 == 1) ? 7 : 0);
    const double bass_t = (n - static_cast<double>(beat) * 2 * kEighth) / kRate;
    const double b = 0.3 * std::exp(-bass_t / 0.6) * std::sin(2 * std::numbers::pi * NoteHz(bass) * t);
    left += b;
    right += b;
    // Pad: the chord's triad, quiet and wide.
    const int third = (kProgression[(beat / 8) % 4] == 9) ? 3 : 4;
    const double pad = 0.045 * (std::sin(2 * std::numbers::pi * NoteHz(chord - 12) * t) +
                                std::sin(2 * std::numbers::pi * NoteHz(chord - 12 + third) * t * 1.001));
    const double pad_r = 0.045 * std::sin(2 * std::numbers::pi * NoteHz(chord - 5) * t * 0.999);
    left += pad;
    right += pad_r + pad * 0.5;
    // Fades: in over 0.3 s, out over 1.5 s.
    const double fade = std::min({1.0, n / (0.3 * kRate), (length - n) / (1.5 * kRate)});
    const int16_t l = ToSample(left * std::max(0.0, fade));
    const int16_t r = ToSample(right * std::max(0.0, fade));
    uint8_t* p = sector + k * 4;
    p[0] = static_cast<uint8_t>(static_cast<uint16_t>(l));
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(l) >> 8);
    p[2] = static_cast<uint8_t>(static_cast<uint16_t>(r));
    p[3] = static_cast<uint8_t>(static_cast<uint16_t>(r) >> 8);
  }
}

void TrackSynth::PatternSector(uint8_t* sector) const {
  const int address = start_ + sector_;
  for (int k = 0; k < kSamplesPerSector; ++k) {
    int16_t l = 0, r = 0;
    PatternFrame(address, k, &l, &r);
    uint8_t* p = sector + k * 4;
    p[0] = static_cast<uint8_t>(static_cast<uint16_t>(l));
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(l) >> 8);
    p[2] = static_cast<uint8_t>(static_cast<uint16_t>(r));
    p[3] = static_cast<uint8_t>(static_cast<uint16_t>(r) >> 8);
  }
}

// A raw Mode 1 sector: sync pattern, BCD address header, mode byte, then user
// data (error correction bytes left zero; nothing here verifies them).
void TrackSynth::DataSector(uint8_t* sector) const {
  std::memset(sector, 0, 2352);
  std::memset(sector + 1, 0xFF, 10);
  const int address = start_ + sector_;
  auto bcd = [](int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); };
  sector[12] = bcd(address / (60 * 75));
  sector[13] = bcd(address / 75 % 60);
  sector[14] = bcd(address % 75);
  sector[15] = 1;
  std::snprintf(reinterpret_cast<char*>(sector + 16), 64, "generated data sector %d", address);
}

}  // namespace vantrel::cdaudio::testing
