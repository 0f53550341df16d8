// Where played sound goes: 16-bit little-endian stereo at 44100 Hz, the
// format of CD-DA. The device's reading thread is the only caller of Write
// and Drain while a range plays; the owner thread calls Prepare and Release
// with no range playing, FramesHeard and Interrupt at any time.
//
// A sound stream is held only while a range plays: Prepare opens it, Release
// lets it go, so that a sound server mixes nothing for a stopped player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

class PcmSink {
 public:
  virtual ~PcmSink() = default;
  // Opens the stream if it is not open, so that a missing or busy sound
  // device is reported when playing is asked for, and forgets an Interrupt.
  // CDAUDIO_E_OUTPUT on failure; the next Prepare tries again.
  virtual HRESULT Prepare() = 0;
  // Writes whole sample frames (4 bytes each); blocks while a real output's
  // buffer is full. S_FALSE when interrupted, CDAUDIO_E_OUTPUT when the
  // output failed for good.
  virtual HRESULT Write(const uint8_t* samples, int frames) = 0;
  // Waits until everything written has been heard; S_FALSE when interrupted.
  virtual HRESULT Drain() = 0;
  // Throws away what is written but not yet heard and lets the stream go.
  virtual void Release() = 0;
  // Sample frames heard since Prepare: those written minus those the device
  // still holds. Consistent with Write at any moment, so a position taken
  // from it never jumps while a large block is being written.
  virtual int64_t FramesHeard() = 0;
  // Any thread: a blocked Write or Drain returns S_FALSE at once, and so do
  // later ones until the next Prepare.
  virtual void Interrupt() {}
};

// ALSA playback device by name ("default", "null", "hw:0", "pulse", ...),
// opened by Prepare (or the first Write) and closed by Release. The buffer
// holds two seconds in four periods and is written in large blocks, so the
// player and a sound server behind ALSA wake a few times a second; stopping
// stays prompt because Release throws the queue away. ALSA's own error
// messages go to the debug output (stderr with REKKA_DEBUG=1).
std::unique_ptr<PcmSink> MakeAlsaSink(const std::string& device_name);
// A RIFF/WAVE file that grows with every write (every range into the same
// file); its header is kept valid after every Drain and Release and when the
// sink is destroyed.
std::unique_ptr<PcmSink> MakeWavSink(const std::string& path);

// Output named by a short text: "default" or "alsa:NAME" for ALSA,
// "null" for ALSA's null device, "wav:PATH" for a WAV file.
std::unique_ptr<PcmSink> MakeSinkFromSpec(const std::string& spec);

}  // namespace vantrel::cdaudio
