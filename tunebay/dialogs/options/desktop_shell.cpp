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

ShellHooks DesktopShellHooks(const std::string& catalogue_path) {
  ShellHooks hooks;
  hooks.autoplay_enabled = [] { return IsAudioCdAutoplaySet(); };
  hooks.set_autoplay = [](bool on) {
    if (on != IsAudioCdAutoplaySet()) Report(SetAudioCdAutoplay(on), "change the automatic playing of audio CDs");
  };
  hooks.runs_at_startup = [] { return IsAutoStartEnabled(); };
  QStringList arguments;
  if (!catalogue_path.empty()) arguments << QStringLiteral("/db:") + QString::fromStdString(catalogue_path);
  hooks.set_run_at_startup = [arguments](bool on) {
    if (on != IsAutoStartEnabled()) Report(EnableAutoStart(on, arguments), "change the start at log-on");
  };
  hooks.register_player = [](int kind, const std::string& command_line) {
    Report(RegisterPlayCommands(kind, QString::fromStdString(command_line)), "register the default CD player");
  };
  return hooks;
}

}  // namespace tunebay::dialogs
