// The player's volume commands on the chosen mixer line: up and down by
// "AdjustmentStep", and one mute command that mutes by the line's switch
// ("MixerMute") or by level ("MuteLevel") and undoes whichever it did. The
// mute flags live here only; they are not stored, so a mute is undone
// before the player ends or the disc leaves (Unmute), or the desktop would
// keep the low level.
#pragma once

#include <cstdint>

#include "tunebay/dialogs/volume/mixer.h"

namespace tunebay {
class CatalogueAccess;
class CPlayerWnd;
}

namespace tunebay::dialogs {

inline constexpr int kCmdMute = 102, kCmdVolumeUp = 103, kCmdVolumeDown = 104;

class CVolumeControl {
 public:
  // catalogue and mixers must outlive it.
  CVolumeControl(CatalogueAccess* catalogue, Mixers* mixers) : catalogue_(catalogue), mixers_(mixers) {}

  // Reads "MixerLine" and takes that line (at start-up and on message
  // 1072). The line is ready even when the mixers do not have it: the
  // commands then find no control and do nothing. The mute flags stay.
  // The default line (-1) is looked up in the mixers by the first command
  // that needs it, so that a start-up opens no sound device.
  void OpenLine();
  bool lineReady() const { return line_ready_; }
  bool muted() const { return muted_by_level_ || muted_by_control_; }
  uint32_t line();

  void Run(int command);
  void VolumeUp() { Step(+1); }
  void VolumeDown() { Step(-1); }
  void ToggleMute();
  // Undoes the mute this control made, if any.
  void Unmute();

 private:
  void Step(int direction);

  CatalogueAccess* catalogue_;
  Mixers* mixers_;
  bool line_ready_ = false;
  int32_t code_ = 0;  // "MixerLine" as read
  bool resolved_ = false;
  uint32_t line_ = 0;
  bool muted_by_level_ = false;
  bool muted_by_control_ = false;
  int saved_left_ = 0;
  int saved_right_ = 0;
};

// Unmutes whenever the engine's drive has no disc any more (an eject).
void UnmuteWhenTheDiscLeaves(CPlayerWnd* engine, CVolumeControl* volume);

}  // namespace tunebay::dialogs
