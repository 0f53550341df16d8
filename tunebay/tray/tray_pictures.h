// The tray icon's pictures, drawn as vector shapes so that they are sharp at
// every size a panel asks for (16 to 48 pixels and more), with a dark
// outline that keeps them readable on light and dark panels.
#pragma once

#include <QIcon>

namespace tunebay::tray {

// The icon resources of the player, by their numbers.
enum class TrayPicture {
  kPlaying0 = 131,
  kPlaying1 = 132,
  kPaused0 = 170,
  kPaused1 = 134,
  kIdle = 133,
  kNoDisc = 135,
  kDataDisc = 193,
  kProgram = 128,  // the program's own icon (windows and the About box)
};

QIcon TrayIcon(TrayPicture picture);

// The picture for a state (player state, data disc, animation phase).
TrayPicture PictureForState(int state, bool has_data_track, int phase);

}  // namespace tunebay::tray
