#include "tunebay/dialogs/options/desktop_shell.h"

#include <cstring>

#include "tunebay/message_box.h"
#include "tunelib/kit/shell/shell_integration.h"

namespace tunebay::dialogs {

namespace {

void Report(int error, const char* what) {
  if (error != 0) PlayerMessageBox(0, std::string("Could not ") + what + ":\n" + std::strerror(error));
}

}  // namespace

ShellHooks DesktopShellHooks() {
  ShellHooks hooks;
  hooks.autoplay_enabled = [] { return IsAudioCdAutoplaySet(); };
  hooks.set_autoplay = [](bool on) {
    if (on != IsAudioCdAutoplaySet()) Report(SetAudioCdAutoplay(on), "change the automatic playing of audio CDs");
  };
  hooks.runs_at_startup = [] { return IsAutoStartEnabled(); };
  hooks.set_run_at_startup = [](bool on) {
    if (on != IsAutoStartEnabled()) Report(EnableAutoStart(on), "change the start at log-on");
  };
  hooks.register_player = [](int kind, const std::string& command_line) {
    Report(RegisterPlayCommands(kind, QString::fromStdString(command_line)), "register the default CD player");
  };
  return hooks;
}

}  // namespace tunebay::dialogs
