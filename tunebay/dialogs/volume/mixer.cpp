/*
 * Builds line codes, finds the line a code names and picks the default line. It keeps no state and
 * opens no device: callers pass in a list from Mixers::Devices(), and the answers are as fresh as
 * that list.
 */
#include "tunebay/dialogs/volume/mixer.h"

#include <algorithm>
#include <cctype>

namespace tunebay::dialogs {

// Device 1, destination 2 gives 0x01010200. The masks keep a large or negative number from
// spilling into the neighbouring fields.
uint32_t DestinationCode(int device, int destination) {
  return 1u << 24 | static_cast<uint32_t>(device & 0xFF) << 16 | static_cast<uint32_t>(destination & 0xFF) << 8;
}

uint32_t SourceCode(int device, int destination, int source) {
  return 2u << 24 | static_cast<uint32_t>(device & 0xFF) << 16 | static_cast<uint32_t>(destination & 0xFF) << 8 |
         static_cast<uint32_t>(source & 0xFF);
}

uint32_t DeviceCode(int device) { return static_cast<uint32_t>(device & 0xFF) << 16; }

// The result points into devices, so it must not be used after that vector changes or goes away.
const MixerLine* FindLine(const std::vector<MixerDevice>& devices, uint32_t code) {
  const int level = CodeLevel(code);
  if (level != 1 && level != 2) return nullptr;
  for (const MixerDevice& device : devices) {
    // Compared by number, not position, because unavailable devices leave gaps.
    if (device.number != CodeDevice(code)) continue;
    if (CodeDestination(code) >= static_cast<int>(device.destinations.size())) return nullptr;
    const MixerLine& destination = device.destinations[CodeDestination(code)];
    if (level == 1) return &destination;
    if (CodeSource(code) >= static_cast<int>(destination.sources.size())) return nullptr;
    return &destination.sources[CodeSource(code)];
  }
  return nullptr;
}

uint32_t ResolveDefaultLine(const std::vector<MixerDevice>& devices) {
  for (const MixerDevice& device : devices) {
    if (device.number != 0) continue;
    for (size_t d = 0; d < device.destinations.size(); ++d) {
      if (device.destinations[d].kind == LineKind::kSpeakers) return DestinationCode(0, static_cast<int>(d));
    }
  }
  for (const MixerDevice& device : devices) {
    if (device.number == kStreamDevice && !device.destinations.empty()) return DestinationCode(kStreamDevice, 0);
  }
  // 0 has level 0, so FindLine() finds no line for it.
  return 0;
}

LineKind KindOfName(const std::string& name) {
  std::string lower = name;
  // tolower() needs a value in unsigned char range, hence the parameter type.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("headphone") != std::string::npos) return LineKind::kHeadphones;
  // "CD" and "CD Playback" match, while "CDROM" does not.
  if (lower == "cd" || lower.rfind("cd ", 0) == 0) return LineKind::kCompactDisc;
  if (lower == "master" || lower.find("speaker") != std::string::npos || lower == "pcm" || lower == "front") {
    return LineKind::kSpeakers;
  }
  return LineKind::kOther;
}

}  // namespace tunebay::dialogs
