// The look of every dialog of the player, from its registry settings
// (section "Display"): the four caption colours, the gradient caption and
// the skin background switches. Applied at start-up and again when the
// Display options page reports a change.
#pragma once

#include <QColor>

namespace tunebay {

// A colour as the settings store it: 0x00BBGGRR.
QColor ColorFromSetting(int value);

// Reads the settings and sets the dialogs' appearance from them.
void ApplyDialogAppearance();

}  // namespace tunebay
