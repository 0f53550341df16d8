#include "tunebay/tray/tray_commands.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

#include "platform/cdaudio/device_manager.h"
#include "rekka/pages/page_address.h"
#include "tunebay/message_box.h"
#include "tunebay/search_services.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/tray/drive_folder.h"
#include "tunebay/tray/open_dialog.h"

namespace tunebay::tray {

namespace cd = vantrel::cdaudio;

namespace {

constexpr char kBrowserProgram[] = "rekkaapp";

// A yes-or-no hook; no hook says no.
bool HookSays(const std::function<bool()>& hook) { return hook && hook(); }

// The catalogue browser's command line: the player's catalogue, at the disc in
// the drive if there is one (the browser's own default may be another file).
std::vector<std::string> BrowserArguments(int state, uint32_t disc_id, const std::string& catalogue) {
  if (!catalogue.empty()) {
    if (state == kStateNotReady) return {rekka::pages::IndexAddress(catalogue)};
    return {rekka::pages::DiscAddress(catalogue, disc_id)};
  }
  if (state == kStateNotReady) return {};
  char entry[24];
  std::snprintf(entry, sizeof entry, "/entry:%08lx", static_cast<unsigned long>(disc_id));
  return {entry};
}

}  // namespace

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  QProcess process;
  process.setProgram(QString::fromStdString(program));
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  if (process.startDetached()) return true;
  if (error) *error = process.errorString().toStdString();
  return false;
}

TrayCommands::TrayCommands(CPlayerWnd* engine, CatalogueAccess* catalogue, TrayHooks hooks, QObject* parent)
    : QObject(parent), engine_(engine), catalogue_(catalogue), hooks_(std::move(hooks)) {
  if (!hooks_.start_program) hooks_.start_program = StartDetachedProgram;
}

MenuContext TrayCommands::Context() {
  MenuContext c;
  c.state = engine_->state();
  c.has_data_track = engine_->hasDataTrack();
  c.dialog_open = DialogOpen(*engine_);
  c.lookup_open = engine_->lookupOpen();
  c.mixer_ready = HookSays(hooks_.mixer_ready);
  c.muted = HookSays(hooks_.muted);
  c.continuous = engine_->Preference("ContinuousPlay", 0) != 0;
  c.random = engine_->Preference("RandomPlay", 0) != 0;
  c.skip_time = catalogue_->GetInt("General", "SkipTime", 15);
  c.popup_tracks = catalogue_->GetInt("Display", "PopupTracks", 12);
  c.italic_titles = catalogue_->GetInt("Display", "ItalicMenuTitles", 1) != 0;
  c.show_defaults = catalogue_->GetInt("Display", "ShowMenuDefaults", 1) != 0;
  c.disc = &engine_->disc();
  c.play_list = engine_->playList();
  c.play_list_count = engine_->playListCount();
  c.last_position = engine_->lastPosition();
  c.paused_position = engine_->pausedPosition();
  c.search_engine = WebSearchInForce(catalogue_).name;
  return c;
}

bool TrayCommands::StartProgram(const std::string& program, const std::vector<std::string>& args,
                                std::string* error) {
  return hooks_.start_program(program, args, error);
}

void TrayCommands::StartBrowser() {
  // The browser is installed beside the player; else it is looked up on PATH.
  std::string program = ProgramFolder() + kBrowserProgram;
  if (!QFileInfo(QString::fromStdString(program)).isExecutable()) program = kBrowserProgram;
  std::string error;
  if (!StartProgram(program, BrowserArguments(engine_->state(), engine_->disc().table.disc_id, catalogue_->path()), &error)) {
    PlayerMessageBox(0, "Could not start the CD database browser.\n" + error);
  }
}

// Why the volume program cannot run: it is not installed, so the user is
// told which package brings it or that another one can be named.
static std::string MissingVolumeProgramMessage(const std::string& program) {
  if (program == kDefaultExternalVolumeApp) {
    return std::string("The volume control program \"") + kDefaultExternalVolumeApp +
           "\" is not installed.\nInstall the package " + kDefaultExternalVolumeApp + " (apt install " +
           kDefaultExternalVolumeApp + "), or name another volume program on the Volume control page of Disc Options.";
  }
  return "The volume control program \"" + program +
         "\" was not found.\nInstall it, or name another volume program on the Volume control page of Disc Options.";
}

void TrayCommands::StartVolumeProgram() {
  const std::string line = catalogue_->GetString("Volume Control", "ExternalVolumeApp", kDefaultExternalVolumeApp);
  // The command line is split as a shell would split words, but run directly.
  const QStringList words = QProcess::splitCommand(QString::fromStdString(line));
  if (words.isEmpty()) {
    PlayerMessageBox(0, MissingVolumeProgramMessage(kDefaultExternalVolumeApp));
    return;
  }
  if (QStandardPaths::findExecutable(words.front()).isEmpty() &&
      !(words.front().contains('/') && QFileInfo(words.front()).isExecutable())) {
    PlayerMessageBox(0, MissingVolumeProgramMessage(words.front().toStdString()));
    return;
  }
  std::string error;
  std::vector<std::string> args;
  for (qsizetype i = 1; i < words.size(); ++i) args.push_back(words[i].toStdString());
  if (!StartProgram(words.front().toStdString(), args, &error)) {
    PlayerMessageBox(0, "Could not start the volume control program.\n" + error);
  }
}

void TrayCommands::OpenDriveFolder(bool explore) {
  const auto drive = cd::DeviceManager::Instance().drives().Find(engine_->drive());
  const std::string device = drive ? drive->path : "";
  const std::string folder = drive && drive->kind == cd::DriveKind::kDrive ? MountPointOf(device) : "";
  const char letter = drive ? drive->letter : '?';
  if (folder.empty()) {
    PlayerMessageBox(0, std::string("The disc in drive ") + letter + ": (" + device +
                            ") is not mounted: it has no folder to open.");
    return;
  }
  if (!hooks_.open_folder || !hooks_.open_folder(folder, explore)) {
    PlayerMessageBox(0, "Could not open " + folder + " with the desktop's file manager.");
  }
}

void TrayCommands::Run(int id) {
  const MenuContext context = Context();
  if (!StateOfCommand(id, context).enabled) {
    // A command that would open a second dialog shows the open one.
    MenuContext without_dialog = context;
    without_dialog.dialog_open = false;
    if (context.dialog_open && StateOfCommand(id, without_dialog).enabled) emit engine_->raiseDialogRequested();
    return;
  }
  if (id >= kCmdFirstTrack && id <= kCmdLastTrack) {
    engine_->PlayPlayListEntry(id - kCmdFirstTrack);
    return;
  }
  switch (id) {
    case kCmdEject: engine_->Eject(); break;
    case kCmdClose: engine_->Load(); break;
    case kCmdStop: engine_->Stop(); break;
    case kCmdPause:
      // Stopped, the same command plays the order from its start.
      if (engine_->state() == kStateIdle) {
        engine_->RemoteControl(kRemotePlayPause, 0);
      } else {
        engine_->PauseResume();
      }
      break;
    case kCmdSkipForwards: engine_->SkipForwards(); break;
    case kCmdSkipBackwards: engine_->SkipBackwards(); break;
    case kCmdPrevious: engine_->Previous(); break;
    case kCmdNext: engine_->Next(); break;
    case kCmdVolumeUp:
    case kCmdVolumeDown:
    case kCmdMute:
      if (hooks_.volume) hooks_.volume(id);
      break;
    case kCmdVolumeControls: StartVolumeProgram(); break;
    case kCmdContinuous: engine_->ToggleContinuous(); break;
    case kCmdRandom: engine_->ToggleRandom(); break;
    case kCmdDiscOptions:
      if (hooks_.disc_options) hooks_.disc_options();
      break;
    case kCmdAbout:
      if (hooks_.about) hooks_.about();
      break;
    case kCmdExit:
      engine_->CancelLookup();
      emit exitRequested();
      break;
    case kCmdAcquire: engine_->Acquire(); break;
    case kCmdSubmit: PlayerMessageBox(0, "This feature is not available in this version."); break;
    case kCmdBrowse: StartBrowser(); break;
    case kCmdOpen: OpenDriveFolder(false); break;
    case kCmdExplore: OpenDriveFolder(true); break;
    case kCmdLyricsTrack:
    case kCmdLyricsArtist:
    case kCmdLyricsDisc:
    case kCmdLyricsMore:
    case kCmdWebArtist:
    case kCmdWebDisc:
    case kCmdWebTrack:
    case kCmdWebMore:
      if (hooks_.search) hooks_.search(id);
      break;
    default: break;
  }
}

}  // namespace tunebay::tray
