// tunebay: the tray CD player. See player_app.h for the start and end order.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "platform/cdaudio/listening_output.h"
#include "tunebay/command_line.h"
#include "tunebay/fatal_guard.h"
#include "tunebay/player_app.h"
#include "tunebay/player_clock.h"

int main(int argc, char** argv) {
  // Our own parameters, before the framework looks at them.
  const std::vector<std::string> args(argv + 1, argv + argc);
  tunebay::FatalGuardedApplication<QCoreApplication> app(argc, argv);
  // A player plays in real time also where the output sets no pace.
  vantrel::cdaudio::DeviceManager::Instance().SetOutput(vantrel::cdaudio::ListeningOutputFromEnvironment());
  const auto clock = tunebay::MakeSystemClock();
  tunebay::PlayerApplication player(tunebay::ParseCommandLine(args), clock.get());
  if (!player.Start()) {
    player.Exit();
    return player.exit_code();
  }
  QObject::connect(&player, &tunebay::PlayerApplication::quitRequested, &app, &QCoreApplication::quit);
  tunebay::QuitOnTerminationSignals(&app, [] { QCoreApplication::quit(); });
  const int code = app.exec();
  player.Exit();
  return code != 0 ? code : player.exit_code();
}
