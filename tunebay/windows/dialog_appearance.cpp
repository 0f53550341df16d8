#include "tunebay/windows/dialog_appearance.h"

#include "tunebay/registry_settings.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace tunebay {

QColor ColorFromSetting(int value) {
  const auto bits = static_cast<unsigned>(value);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>(bits >> 8 & 0xFF), static_cast<int>(bits >> 16 & 0xFF));
}

void ApplyDialogAppearance() {
  constexpr char kDisplay[] = "Display";
  SetCaptionColors(ColorFromSetting(GetRegistryInt(kDisplay, "ActiveCaption", 0)),
                   ColorFromSetting(GetRegistryInt(kDisplay, "ActiveCaption2", 0)),
                   ColorFromSetting(GetRegistryInt(kDisplay, "InactiveCaption", 0)),
                   ColorFromSetting(GetRegistryInt(kDisplay, "InactiveCaption2", 0)));
  EnableCustomCaptions(GetRegistryInt(kDisplay, "DisableGradient", 0) == 0);
  SetSkinEnabled(GetRegistryInt(kDisplay, "DisableBackground", 0) == 0);
}

}  // namespace tunebay
