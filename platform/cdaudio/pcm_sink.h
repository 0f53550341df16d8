// Where played sound goes: 16-bit little-endian stereo at 44100 Hz, the
// format of CD-DA. The device's reading thread is the only caller while a
// range plays; the owner thread calls Drop after that thread has stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

class PcmSink {
 public:
  virtual ~PcmSink() = default;
  // Opens the output if it is not open yet, so that a missing sound device
  // is reported when playing is asked for. CDAUDIO_E_OUTPUT on failure.
  virtual HRESULT Prepare() = 0;
  // Writes whole sample frames (4 bytes each); blocks while a real output's
  // buffer is full. CDAUDIO_E_OUTPUT when the output failed for good.
  virtual HRESULT Write(const uint8_t* samples, int frames) = 0;
  // Waits until everything written has been heard.
  virtual HRESULT Drain() = 0;
  // Throws away what is written but not yet heard (used on stop and pause).
  virtual void Drop() = 0;
  // Sample frames written but not yet heard.
  virtual int DelayFrames() = 0;
};

// ALSA playback device by name ("default", "null", "hw:0", ...), opened by
// the first Prepare or write and kept open. ALSA's own error messages go to
// the debug output (stderr with REKKA_DEBUG=1).
std::unique_ptr<PcmSink> MakeAlsaSink(const std::string& device_name);
// A RIFF/WAVE file that grows with every write; its header is kept valid
// after every Drain and when the sink is destroyed.
std::unique_ptr<PcmSink> MakeWavSink(const std::string& path);

// Output named by a short text: "default" or "alsa:NAME" for ALSA,
// "null" for ALSA's null device, "wav:PATH" for a WAV file.
std::unique_ptr<PcmSink> MakeSinkFromSpec(const std::string& spec);

}  // namespace vantrel::cdaudio
