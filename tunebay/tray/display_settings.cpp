#include "tunebay/tray/display_settings.h"

#include "tunebay/catalogue_access.h"
#include "tunebay/tray/tip_format.h"

namespace tunebay::tray {

DisplaySettings ReadDisplaySettings(CatalogueAccess* catalogue) {
  constexpr char kDisplay[] = "Display";
  DisplaySettings s;
  s.use_standard_tips = catalogue->GetInt(kDisplay, "UseStandardTips", 0) != 0;
  s.animation_on = catalogue->GetInt(kDisplay, "DisableTrayAnimation", 0) == 0;
  s.popup_mask = (catalogue->GetInt(kDisplay, "PopupTipOnNewDisc", 1) ? kPopupNewDisc : 0) |
                 (catalogue->GetInt(kDisplay, "PopupTipOnNewTrack", 1) ? kPopupNewTrack : 0);
  for (int state = 0; state < 4; ++state) {
    const TipFormatSetting setting = TipFormatFor(state);
    s.formats[state] = catalogue->GetString(kDisplay, setting.key, setting.fallback);
  }
  return s;
}

}  // namespace tunebay::tray
