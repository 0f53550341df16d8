// The player program's start and end: the single instance, the engine, the
// catalogue, in the order the program needs them. The window-bound steps
// (introduction wizard, default-player question, start-up logo, the tray)
// are hooks that the windowed parts fill in; an empty hook does nothing.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "tunebay/catalogue_access.h"
#include "tunebay/command_line.h"
#include "tunebay/instance_server.h"
#include "tunebay/player_clock.h"
#include "tunebay/player_wnd.h"

namespace tunebay {

struct StartHooks {
  // Runs the introduction wizard; false when it was cancelled (the player
  // starts all the same, and the wizard runs again at the next start).
  std::function<bool()> run_wizard;
  // Asks whether to become the default CD player (when "CheckIfDefault").
  std::function<void()> ask_default_player;
  // Shows the start-up logo (when the command line allows it).
  std::function<void()> show_logo;
  // The engine exists and the catalogue is open; the engine starts next
  // (the tray connects to it here, so that it sees the first poll).
  std::function<void(CPlayerWnd*, CatalogueAccess*)> engine_ready;
};

class PlayerApplication : public QObject {
  Q_OBJECT

 public:
  // socket_path: empty for the user's runtime folder.
  PlayerApplication(CommandLine command_line, PlayerClock* clock, StartHooks hooks = {},
                    std::string socket_path = {}, QObject* parent = nullptr);
  ~PlayerApplication() override;

  // Start-up of the first instance, or the hand-over of a second one. false
  // ends the program with exit_code().
  bool Start();
  // Exit processing: instance socket, engine (its shutdown), catalogue.
  void Exit();
  int exit_code() const { return exit_code_; }

  CPlayerWnd* engine() const { return engine_.get(); }
  CatalogueAccess* catalogue() const { return catalogue_.get(); }

 signals:
  void quitRequested();

 private:
  bool ActAsSecondInstance(const PlayTarget& target);
  bool RunWindowSteps();

  CommandLine command_line_;
  PlayerClock* clock_;
  StartHooks hooks_;
  std::string socket_path_;
  std::unique_ptr<CatalogueAccess> catalogue_;
  InstanceServer server_;
  std::unique_ptr<CPlayerWnd> engine_;
  int exit_code_ = 0;
  bool exited_ = false;
};

// Asks the event loop to quit on SIGTERM, SIGINT and SIGHUP (the end of the
// desktop session reaches a program as one of these), so that the exit
// processing runs as after any other end.
void QuitOnTerminationSignals(QObject* context, std::function<void()> quit);

}  // namespace tunebay
