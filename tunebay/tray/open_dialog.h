// The player's one open dialog as the tray sees it: the engine's open
// dialog, or any other window that holds the application modal (the About
// box, a message, the upgrade offer). Commands that would open a second
// dialog bring the open one to the front instead.
#pragma once

#include "tunebay/player_wnd.h"

namespace tunebay::tray {

bool DialogOpen(const CPlayerWnd& engine);
// Shows, raises and activates the open dialog and, above it, a modal
// window it opened in turn.
void RaiseOpenDialog(const CPlayerWnd& engine);

}  // namespace tunebay::tray
