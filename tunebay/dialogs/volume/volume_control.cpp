#include "tunebay/dialogs/volume/volume_control.h"

#include <algorithm>

#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "tunebay/player_wnd.h"

namespace tunebay::dialogs {

namespace {
constexpr char kVolume[] = "Volume Control";
}

void CVolumeControl::OpenLine() {
  line_ready_ = false;
  code_ = catalogue_->GetInt(kVolume, "MixerLine", kDefaultMixerLine);
  resolved_ = false;
  line_ready_ = true;
}

uint32_t CVolumeControl::line() {
  if (!resolved_) {
    line_ = code_ == kDefaultMixerLine ? ResolveDefaultLine(mixers_->Devices()) : static_cast<uint32_t>(code_);
    resolved_ = true;
  }
  return line_;
}

void CVolumeControl::Run(int command) {
  if (!line_ready_) return;
  switch (command) {
    case kCmdVolumeUp: VolumeUp(); break;
    case kCmdVolumeDown: VolumeDown(); break;
    case kCmdMute: ToggleMute(); break;
    default: break;
  }
}

void CVolumeControl::Step(int direction) {
  int left = 0, right = 0;
  if (!line_ready_ || !mixers_->GetVolume(line(), &left, &right)) return;
  // A step or level another program stored out of 0..256 means the default.
  const int step = InRangeOr(catalogue_->GetInt(kVolume, "AdjustmentStep", 32), 0, 256, 32) * 128 * direction;
  mixers_->SetVolume(line(), std::clamp(left + step, 0, kMixerScale), std::clamp(right + step, 0, kMixerScale));
}

void CVolumeControl::Unmute() {
  if (muted()) ToggleMute();
}

void CVolumeControl::ToggleMute() {
  if (!line_ready_) return;
  if (muted_by_control_) {
    mixers_->SetMute(line(), false);
    muted_by_control_ = false;
  } else if (muted_by_level_) {
    mixers_->SetVolume(line(), saved_left_, saved_right_);
    muted_by_level_ = false;
  } else if (catalogue_->GetInt(kVolume, "MixerMute", 0)) {
    if (mixers_->SetMute(line(), true)) muted_by_control_ = true;
  } else {
    int left = 0, right = 0;
    if (!mixers_->GetVolume(line(), &left, &right)) return;
    saved_left_ = left;
    saved_right_ = right;
    const int level = InRangeOr(catalogue_->GetInt(kVolume, "MuteLevel", 64), 0, 256, 64);
    if (mixers_->SetVolume(line(), left * level / 512, right * level / 512)) muted_by_level_ = true;
  }
}

void UnmuteWhenTheDiscLeaves(CPlayerWnd* engine, CVolumeControl* volume) {
  QObject::connect(engine, &CPlayerWnd::stateChanged, engine, [volume](int state) {
    if (state == kStateNotReady) volume->Unmute();
  });
}

}  // namespace tunebay::dialogs
