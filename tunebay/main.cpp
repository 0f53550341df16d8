// tunebay: the tray CD player. See player_app.h for the start and end order.
#include <QCoreApplication>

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

}  // namespace

int main(int argc, char** argv) {
  // Our own parameters, before the framework looks at them.
  const std::vector<std::string> args(argv + 1, argv + argc);
  tunebay::FatalGuardedApplication<QCoreApplication> app(argc, argv);
  UseRealTimeOutputWhereNeeded();
  const auto clock = tunebay::MakeSystemClock();
  std::unique_ptr<tunebay::mpris::DesktopControls> desktop;
  tunebay::StartHooks hooks;
  hooks.engine_starting = [&desktop](tunebay::CPlayerWnd* engine, tunebay::CatalogueAccess* catalogue) {
    desktop = std::make_unique<tunebay::mpris::DesktopControls>(engine, catalogue);
    desktop->Start();
  };
  tunebay::PlayerApplication player(tunebay::ParseCommandLine(args), clock.get(), std::move(hooks));
  if (!player.Start()) {
    desktop.reset();
    player.Exit();
    return player.exit_code();
  }
  QObject::connect(&player, &tunebay::PlayerApplication::quitRequested, &app, &QCoreApplication::quit);
  tunebay::QuitOnTerminationSignals(&app, [] { QCoreApplication::quit(); });
  const int code = app.exec();
  desktop.reset();  // off the bus before the engine goes
  player.Exit();
  return code != 0 ? code : player.exit_code();
}
