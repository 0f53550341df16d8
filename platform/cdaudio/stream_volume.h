// The player's own stream volume: a gain per channel on the mixer's scale
// (0..65535, 65535 = as read from the disc) that every device applies to
// the samples it hands to its output. Set from the owner thread, read by
// the reading threads; a change applies from the next block written (what
// the output already holds plays out at the old level).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/cdaudio/pcm_sink.h"

namespace vantrel::cdaudio {

inline constexpr int kFullVolume = 65535;

class StreamVolume {
 public:
  // Values outside 0..65535 are clamped.
  void Set(int left, int right);
  int left() const { return left_.load(std::memory_order_relaxed); }
  int right() const { return right_.load(std::memory_order_relaxed); }
  bool full() const { return left() == kFullVolume && right() == kFullVolume; }

 private:
  std::atomic<int> left_{kFullVolume};
  std::atomic<int> right_{kFullVolume};
};

// Scales 16-bit little-endian stereo frames in place by the volume.
void ApplyVolume(const StreamVolume& volume, uint8_t* samples, int frames);

// An output that passes the samples through the volume on their way to `sink`.
std::unique_ptr<PcmSink> WithStreamVolume(std::unique_ptr<PcmSink> sink,
                                          std::shared_ptr<const StreamVolume> volume);

}  // namespace vantrel::cdaudio
