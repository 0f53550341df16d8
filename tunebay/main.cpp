// tunebay: the tray CD player. See player_app.h for the start and end order;
// the tray (tray/) connects to the engine once it exists.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/pacer.h"
#include "tunebay/command_line.h"
#include "tunebay/fatal_guard.h"
#include "tunebay/mpris/desktop_controls.h"
#include "tunebay/player_app.h"
#include "tunebay/player_clock.h"
#include "tunebay/tray/tray_icon.h"
#include "tunebay/windows/message_window.h"

namespace {

// A player plays in real time also where the output itself sets no pace
// (a WAV file, ALSA's null device).
void UseRealTimeOutputWhereNeeded() {
  const char* spec = std::getenv("VANTREL_CD_OUTPUT");
  const std::string output = spec ? spec : "";
  if (output.rfind("wav:", 0) != 0 && output != "null") return;
  vantrel::cdaudio::OutputConfig config = vantrel::cdaudio::OutputFromSpec(output);
  config.make_pacer = [] { return std::shared_ptr<vantrel::cdaudio::Pacer>(vantrel::cdaudio::MakeRealTimePacer()); };
  vantrel::cdaudio::DeviceManager::Instance().SetOutput(config);
}

// Without a display the player still plays (controlled through the instance
// socket): Qt then runs on its offscreen platform instead of giving up.
void RunOffscreenWithoutDisplay() {
  const bool chosen = std::getenv("QT_QPA_PLATFORM") && *std::getenv("QT_QPA_PLATFORM");
  const bool display = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                       (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
  if (!chosen && !display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

bool OpenFolder(const std::string& folder, bool /*explore: the file manager is the opener of folders*/) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

}  // namespace

int main(int argc, char** argv) {
  // Our own parameters, before the framework looks at them.
  const std::vector<std::string> args(argv + 1, argv + argc);
  RunOffscreenWithoutDisplay();
  tunebay::FatalGuardedApplication<QApplication> app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  tunebay::InstallMessageWindows();
  UseRealTimeOutputWhereNeeded();
  const auto clock = tunebay::MakeSystemClock();

  std::unique_ptr<tunebay::tray::CTrayIcon> tray;
  tunebay::StartHooks hooks;
  hooks.engine_ready = [&](tunebay::CPlayerWnd* engine, tunebay::CatalogueAccess* catalogue) {
    tunebay::tray::TrayHooks tray_hooks;
    tray_hooks.open_folder = OpenFolder;
    tray = std::make_unique<tunebay::tray::CTrayIcon>(engine, catalogue, clock.get(), std::move(tray_hooks));
    tray->Attach();
  };
  tunebay::PlayerApplication player(tunebay::ParseCommandLine(args), clock.get(), std::move(hooks));
  if (!player.Start()) {
    tray.reset();
    player.Exit();
    return player.exit_code();
  }
  QObject::connect(&player, &tunebay::PlayerApplication::quitRequested, &app, &QCoreApplication::quit);
  QObject::connect(tray.get(), &tunebay::tray::CTrayIcon::exitRequested, &app, &QCoreApplication::quit);
  auto desktop = std::make_unique<tunebay::mpris::DesktopControls>(player.engine(), player.catalogue());
  desktop->Start();
  tunebay::QuitOnTerminationSignals(&app, [] { QCoreApplication::quit(); });
  const int code = app.exec();
  desktop.reset();  // off the bus before the engine goes
  player.Exit();
  tray.reset();
  return code != 0 ? code : player.exit_code();
}
