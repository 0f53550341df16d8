// The player's messages as real message windows. Installed by the program
// when it has a display; without one (no display, or Qt's offscreen and
// minimal platforms) the messages keep going to standard error.
#pragma once

#include "tunebay/message_box.h"

namespace tunebay {

// True when windows can be seen: a display platform other than offscreen or minimal.
bool HasDisplay();

// Sends the CD functions' assertion messages to PlayerMessageBox, and
// installs the message-window handler and the browse dialog when there is a
// display. Returns whether it installed the windows.
bool InstallMessageWindows();

// The window for one message (the handler's work; tests look at it).
MessageAnswer ShowMessageWindow(const PlayerMessage& message);

}  // namespace tunebay
