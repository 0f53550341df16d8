// The tray's display settings (section "Display" of the settings record),
// read at start-up and again when the Display options page asks for it.
#pragma once

#include <string>

namespace tunebay {
class CatalogueAccess;
}

namespace tunebay::tray {

// Bits of the popup mask.
inline constexpr int kPopupNewDisc = 1;
inline constexpr int kPopupNewTrack = 2;

struct DisplaySettings {
  bool use_standard_tips = false;
  bool animation_on = true;
  int popup_mask = kPopupNewDisc | kPopupNewTrack;
  std::string formats[4];  // by player state
};

DisplaySettings ReadDisplaySettings(CatalogueAccess* catalogue);

}  // namespace tunebay::tray
