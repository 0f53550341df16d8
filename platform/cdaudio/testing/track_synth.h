// Sound for generated discs, one sector (588 stereo sample frames) at a time.
#pragma once

#include <cstdint>

#include "platform/cdaudio/testing/disc_description.h"

namespace vantrel::cdaudio::testing {

// The pattern track's sample frame k (0..587) of the sector at absolute frame
// address `address`: left = low 16 bits of the address, right = k. Any
// dropped, repeated or shifted sector shows in a frame-by-frame comparison.
inline void PatternFrame(int address, int k, int16_t* left, int16_t* right) {
  *left = static_cast<int16_t>(static_cast<uint16_t>(address & 0xFFFF));
  *right = static_cast<int16_t>(k);
}

// Generates the sectors of one track in order.
class TrackSynth {
 public:
  // index: the track's 0-based position on the disc (chooses key and tune);
  // start: its absolute frame address; frames: its length in sectors.
  TrackSynth(TrackKind kind, int index, int start, int frames);
  // Writes the next 2352-byte sector.
  void NextSector(uint8_t* sector);

 private:
  void MusicSector(uint8_t* sector);
  void PatternSector(uint8_t* sector) const;
  void DataSector(uint8_t* sector) const;

  TrackKind kind_;
  int index_;
  int start_;
  int frames_;
  int sector_ = 0;  // next sector within the track
};

}  // namespace vantrel::cdaudio::testing
