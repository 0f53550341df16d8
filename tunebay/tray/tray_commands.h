// Running the tray's commands: every command id of the menus and the click
// commands ends here, in an engine operation or in one of the player's
// windows. Windows that other parts of the player provide (the Disc Options
// sheet, the About box, the search dialogs, the mixer) come in as hooks; a
// missing hook makes its command do nothing.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "tunebay/player_wnd.h"
#include "tunebay/tray/menu_model.h"

namespace tunebay::tray {

struct TrayHooks {
  std::function<void()> disc_options;
  std::function<void()> about;
  // The dialogs' caption colours and switches, re-read with the display settings.
  std::function<void()> reload_appearance;
  std::function<void(int command)> search;  // the search commands 109..117
  std::function<bool()> mixer_ready;
  std::function<bool()> muted;
  std::function<void(int command)> volume;  // volume up, down, mute
  // Opens a folder (open) or shows it in the file manager (explore) with the
  // desktop's opener; false when that failed.
  std::function<bool(const std::string& folder, bool explore)> open_folder;
  // Starts a program; false with the system's reason when it could not.
  std::function<bool(const std::string& program, const std::vector<std::string>& args, std::string* error)>
      start_program;
};

class TrayCommands : public QObject {
  Q_OBJECT

 public:
  TrayCommands(CPlayerWnd* engine, CatalogueAccess* catalogue, TrayHooks hooks, QObject* parent = nullptr);

  // Runs a command id (menu or click command). Commands that are disabled
  // in the current state do nothing, except that one disabled only by an
  // open dialog brings that dialog to the front.
  void Run(int command_id);

  // What the menu needs from the engine and the settings now.
  MenuContext Context();

  TrayHooks& hooks() { return hooks_; }

 signals:
  // Exit: the tray removes its icon and the program ends.
  void exitRequested();

 private:
  void StartBrowser();
  void StartVolumeProgram();
  void OpenDriveFolder(bool explore);
  bool StartProgram(const std::string& program, const std::vector<std::string>& args, std::string* error);

  CPlayerWnd* engine_;
  CatalogueAccess* catalogue_;
  TrayHooks hooks_;
};

// Starts a program detached from the player; the reason when it could not.
bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args, std::string* error);

}  // namespace tunebay::tray
