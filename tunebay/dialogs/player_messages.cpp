#include "tunebay/dialogs/player_messages.h"

#include "tunebay/dialogs/options_context.h"
#include "tunebay/player_wnd.h"

namespace tunebay::dialogs {

namespace {

void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

void DeliverPlayerMessage(const PlayerMessageTargets& targets, uint32_t message, int param) {
  CPlayerWnd* engine = targets.engine;
  switch (message) {
    case kMsgReloadDisplay: Call(targets.reload_display); break;
    case kMsgReloadVolume: Call(targets.reload_volume); break;
    case kMsgCheckUpgrade:
      if (param == 1) Call(targets.check_upgrade);
      break;
    case kMsgReloadTitles:
      if (engine) engine->ReloadTitles();
      break;
    case kMsgReloadSystem:
      if (engine) engine->ReloadReleaseSetting();
      break;
    case kMsgReloadPlayPrefs:
      if (engine) engine->ReloadExitSetting();
      break;
    default: break;
  }
}

}  // namespace tunebay::dialogs
