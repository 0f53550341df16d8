// The mixers the volume commands work on, addressed by line code:
//   bits 24-31  1 a destination line, 2 a source line, 0 the device itself
//   bits 16-23  the mixer device number
//   bits  8-15  the destination index
//   bits  0-7   the source index
// -1 is the default line: the first speakers line of device 0.
//
// On this platform the devices are ALSA control devices ("default" first,
// which on a desktop with a sound server is the server's own volume, then
// every sound card) and their simple elements, plus the player's own stream
// as device kStreamDevice: a line that always exists, since playback is
// digital and scaled on its way to the output. Volumes are on the 0..65535
// scale whatever the device's own range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunebay::dialogs {

inline constexpr int32_t kDefaultMixerLine = -1;
inline constexpr int kStreamDevice = 0xFF;
inline constexpr int kMixerScale = 65535;

enum class LineKind { kOther, kSpeakers, kHeadphones, kCompactDisc };

uint32_t DestinationCode(int device, int destination);
uint32_t SourceCode(int device, int destination, int source);
uint32_t DeviceCode(int device);
inline int CodeLevel(uint32_t code) { return static_cast<int>(code >> 24); }
inline int CodeDevice(uint32_t code) { return static_cast<int>(code >> 16 & 0xFF); }
inline int CodeDestination(uint32_t code) { return static_cast<int>(code >> 8 & 0xFF); }
inline int CodeSource(uint32_t code) { return static_cast<int>(code & 0xFF); }

struct MixerLine {
  std::string name;
  LineKind kind = LineKind::kOther;
  std::vector<MixerLine> sources;  // of a destination line
};

struct MixerDevice {
  int number = 0;
  std::string name;
  std::vector<MixerLine> destinations;
};

class Mixers {
 public:
  virtual ~Mixers() = default;
  // Every device that answers now.
  virtual std::vector<MixerDevice> Devices() = 0;
  // false when the line or its volume (mute) control does not exist.
  virtual bool GetVolume(uint32_t code, int* left, int* right) = 0;
  virtual bool SetVolume(uint32_t code, int left, int right) = 0;
  virtual bool SetMute(uint32_t code, bool mute) = 0;
};

// The line a code names, nullptr when the mixers have no such line.
const MixerLine* FindLine(const std::vector<MixerDevice>& devices, uint32_t code);
// The code -1 stands for: the first speakers destination of device 0, else
// the first line of the player's stream; 0 when there is neither.
uint32_t ResolveDefaultLine(const std::vector<MixerDevice>& devices);
// What an element's name says it is ("Master", "Speaker" and "PCM" are speakers).
LineKind KindOfName(const std::string& name);

}  // namespace tunebay::dialogs
