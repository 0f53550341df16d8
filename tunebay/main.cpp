// tunebay: the tray CD player. See player_app.h for the start and end order;
// the tray (tray/) connects to the engine once it exists.
#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdaudio/listening_output.h"
#include "tunebay/command_line.h"
#include "tunebay/dialogs/options/desktop_shell.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/player_messages.h"
#include "tunebay/dialogs/search/search_commands.h"
#include "tunebay/dialogs/volume/alsa_mixers.h"
#include "tunebay/dialogs/volume/volume_control.h"
#include "tunebay/fatal_guard.h"
#include "tunebay/firststart/default_player_dialog.h"
#include "tunebay/firststart/intro_wizard.h"
#include "tunebay/lookup/connection_dlg.h"
#include "tunebay/memory_trim.h"
#include "tunebay/mpris/desktop_controls.h"
#include "tunebay/player_app.h"
#include "tunebay/player_clock.h"
#include "tunebay/tray/tray_icon.h"
#include "tunebay/tray/tray_pictures.h"
#include "tunebay/windows/message_window.h"
#include "tunebay/windows/dialog_appearance.h"
#include "tunebay/windows/start_logo.h"
#include "tunelib/cddb/lookup_threads.h"
#include "tunelib/kit/links/about_box.h"
#include "tunelib/kit/skin/caption_hook.h"
#include "tunelib/kit/links/open_link.h"
#include "tunelib/kit/shell/component_servers.h"

namespace {

// Without a display (none named, or one that cannot be reached) the player
// still plays, controlled through the instance socket: Qt then falls back to
// its offscreen platform instead of giving up.
void FallBackToOffscreen() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return;
  const bool wayland = std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY");
  const bool x11 = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  setenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : x11 ? "xcb;offscreen" : "offscreen", 1);
  // With no display there is no toolkit dialog for a GLib loop to serve, and
  // Qt's own event loop costs less at each of the once-a-second wake-ups.
  if (!wayland && !x11) setenv("QT_NO_GLIB", "1", 0);
}

// Open and explore alike: the desktop's opener of a folder is its file manager.
bool OpenFolder(const std::string& folder, bool /*explore*/) {
  return OpenDocument(QString::fromStdString(folder));
}

}  // namespace

int main(int argc, char** argv) {
  // Our own parameters, before the framework looks at them.
  const std::vector<std::string> args(argv + 1, argv + argc);
  FallBackToOffscreen();
  tunebay::FatalGuardedApplication<QApplication> app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(tunebay::tray::TrayIcon(tunebay::tray::TrayPicture::kProgram));
  tunebay::InstallMessageWindows();
  tunebay::ApplyDialogAppearance();
  InstallDialogHook(true);
  // A player plays in real time also where the output sets no pace.
  vantrel::cdaudio::DeviceManager::Instance().SetOutput(vantrel::cdaudio::ListeningOutputFromEnvironment());
  const auto clock = tunebay::MakeSystemClock();
  // Installed, the registry is the user's own: the first start fills it.
  RegisterComponentServersIfNeeded(ComponentServerFolders());

  // Lookups are shown in the connection window wherever a person can see it.
  tunebay::ConnectionDlgPresenter presenter;
  std::unique_ptr<tunebay::tray::CTrayIcon> tray;
  std::unique_ptr<tunebay::mpris::DesktopControls> desktop;
  tunebay::dialogs::OptionsContext options;
  std::unique_ptr<tunebay::dialogs::PlayerMixers> mixers;
  std::unique_ptr<tunebay::dialogs::CVolumeControl> volume;
  tunebay::MemoryTrimmer trimmer;
  tunebay::StartHooks hooks;
  hooks.show_logo = tunebay::ShowStartLogo;
  // Questions need someone to answer them: without a display they wait for a
  // start that has one.
  tunebay::CatalogueAccess* wizard_catalogue = nullptr;  // the player's, once it exists
  const tunebay::CommandLine command_line = tunebay::ParseCommandLine(args);
  if (tunebay::HasDisplay()) {
    hooks.run_wizard = [&wizard_catalogue, started_with = QString::fromStdString(command_line.catalogue_path)] {
      return tunebay::RunIntroWizard(wizard_catalogue, started_with);
    };
    hooks.ask_default_player = tunebay::AskDefaultPlayerAtStart;
  }
  hooks.engine_ready = [&](tunebay::CPlayerWnd* engine, tunebay::CatalogueAccess* catalogue) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) engine->setLookupPresenter(&presenter);
    desktop = std::make_unique<tunebay::mpris::DesktopControls>(engine, catalogue);
    const bool on_bus = desktop->Start() == tunebay::mpris::Registration::kRegistered;
    tunebay::dialogs::PlayerMixers::Stream stream;
    stream.get = [engine](int* left, int* right) {
      *left = engine->volumeLeft();
      *right = engine->volumeRight();
    };
    stream.set = [engine](int left, int right) { engine->SetVolume(left, right); };
    mixers = std::make_unique<tunebay::dialogs::PlayerMixers>(std::make_unique<tunebay::dialogs::AlsaMixers>(),
                                                              std::move(stream));
    volume = std::make_unique<tunebay::dialogs::CVolumeControl>(catalogue, mixers.get());
    volume->OpenLine();
    tunebay::dialogs::UnmuteWhenTheDiscLeaves(engine, volume.get());
    tunebay::tray::TrayHooks tray_hooks;
    tray_hooks.mixer_ready = [&volume] { return volume->lineReady(); };
    tray_hooks.muted = [&volume] { return volume->muted(); };
    tray_hooks.volume = [&volume](int command) { volume->Run(command); };
    tray_hooks.open_folder = OpenFolder;
    // The About box is the player's open dialog while it shows, as the
    // sheet is: the desktop's Raise and Quit bring it to the front.
    tray_hooks.about = [engine] {
      QPointer<QDialog> box = CreateAboutBox();
      engine->setOpenDialog(box);
      box->exec();
      if (box == nullptr) return;  // deleted at shutdown
      engine->setOpenDialog(nullptr);
      delete box;
    };
    tray_hooks.reload_appearance = tunebay::ApplyDialogAppearance;
    tray_hooks.disc_options = [&options] { tunebay::dialogs::RunDiscOptions(options); };
    tray_hooks.search = [&options](int command) { tunebay::dialogs::RunSearchCommand(options, command); };
    tray = std::make_unique<tunebay::tray::CTrayIcon>(engine, catalogue, clock.get(), std::move(tray_hooks));
    options.engine = engine;
    options.catalogue = catalogue;
    options.mixers = mixers.get();
    options.shell = tunebay::dialogs::DesktopShellHooks(catalogue->path());
    options.reload_menu = [&tray] { tray->ReloadMenuSettings(); };
    tunebay::dialogs::PlayerMessageTargets targets;
    targets.engine = engine;
    targets.reload_display = [&tray] { tray->ReloadDisplaySettings(); };
    targets.reload_volume = [&volume] { volume->OpenLine(); };
    // Posted, so that the options sheet's answer goes out first.
    targets.check_upgrade = [engine] {
      QMetaObject::invokeMethod(
          engine, [engine] { engine->RunGuarded([engine] { engine->RunUpgradeCheck(true); }); },
          Qt::QueuedConnection);
    };
    options.send = [targets](uint32_t message, int param) {
      tunebay::dialogs::DeliverPlayerMessage(targets, message, param);
    };
    QObject::connect(engine, &tunebay::CPlayerWnd::optionsRequested, engine,
                     [engine, &options] { engine->RunGuarded([&options] { tunebay::dialogs::RunDiscOptions(options); }); });
    if (on_bus) {
      tray->SetOtherControls(std::string("the desktop's media controls (MPRIS, ") + tunebay::mpris::kServiceName + ")");
    }
    tray->Attach();
    engine->setOpenPage([](const std::string& page) { return OpenDocument(QString::fromStdString(page)); });
    engine->ScheduleUpgradeCheck();
    QObject::connect(engine, &tunebay::CPlayerWnd::stateChanged, &trimmer, &tunebay::MemoryTrimmer::Soon);
    QObject::connect(engine, &tunebay::CPlayerWnd::acquisitionFinished, &trimmer, &tunebay::MemoryTrimmer::Soon);
  };
  tunebay::PlayerApplication player(command_line, clock.get(), std::move(hooks));
  wizard_catalogue = player.catalogue();
  if (!player.Start()) {
    desktop.reset();
    tray.reset();
    player.Exit();
    return player.exit_code();
  }
  QObject::connect(&player, &tunebay::PlayerApplication::quitRequested, &app, &QCoreApplication::quit);
  QObject::connect(tray.get(), &tunebay::tray::CTrayIcon::exitRequested, &app, &QCoreApplication::quit);
  tunebay::QuitOnTerminationSignals(&app, [] { QCoreApplication::quit(); });
  trimmer.Soon();  // once the tray has docked and drawn its icon
  const int code = app.exec();
  // Also after a termination signal: the desktop gets its level back.
  if (volume) volume->Unmute();
  desktop.reset();  // off the bus before the engine goes
  player.Exit();
  tray.reset();
  InstallDialogHook(false);
  // A lookup cancelled on the way out may still be ending.
  vantrel::cddb::WaitForLookupThreads(std::chrono::seconds(2));
  return code != 0 ? code : player.exit_code();
}
