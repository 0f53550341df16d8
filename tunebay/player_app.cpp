#include "tunebay/player_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <csignal>

#include "platform/cdaudio/device_manager.h"
#include "tunebay/fatal_exception.h"
#include "tunebay/idle_write_back.h"
#include "tunebay/message_box.h"
#include "tunebay/registry_settings.h"

namespace tunebay {

namespace cd = vantrel::cdaudio;

PlayerApplication::PlayerApplication(CommandLine command_line, PlayerClock* clock, StartHooks hooks,
                                     std::string socket_path, QObject* parent)
    : QObject(parent),
      command_line_(std::move(command_line)),
      clock_(clock),
      hooks_(std::move(hooks)),
      socket_path_(socket_path.empty() ? instance::SocketPath() : std::move(socket_path)),
      catalogue_(std::make_unique<CatalogueAccess>()) {}

PlayerApplication::~PlayerApplication() { Exit(); }

bool PlayerApplication::ActAsSecondInstance(const PlayTarget& target) {
  if (command_line_.autorun) return false;
  if (target.drive < 0) {
    PlayerMessageBox(kMsgAlreadyRunning, "Tunebay is already running!");
    return false;
  }
  instance::Request request;
  request.message = instance::kMessagePlayRequest;
  request.first = target.drive;
  request.second = target.track;
  request.path = target.path;
  int32_t answer = 0;
  // The first player answers once its user-interface thread has handled it.
  if (instance::SendToPlayer(request, 30000, &answer, socket_path_) != instance::Sent::kAnswered) return false;
  if (answer == kPlayRequestOtherDrive) {
    PlayerMessageBox(kMsgOtherDrive, "Tunebay is already playing using another CD-ROM drive");
  } else if (answer == kPlayRequestNotInOrder) {
    PlayerMessageBox(kMsgTrackNotInPlayList, "Specified track was not found in the current play list");
  }
  return false;
}

bool PlayerApplication::RunWindowSteps() {
  if (command_line_.wizard || GetRegistryInt("General", "RunWizard", 1)) {
    // Without a wizard yet, "RunWizard" stays set so that it runs once it exists.
    if (hooks_.run_wizard) {
      const bool finished = hooks_.run_wizard();
      // The catalogue the wizard opened (and wrote to) is the one the player
      // goes on with; cancelled before it chose one, the player starts with
      // the one it was given or the default.
      if (catalogue_->is_open()) command_line_.catalogue_path = catalogue_->path();
      catalogue_->Close();
      if (finished) SetRegistryInt("General", "RunWizard", 0);
    }
  } else if (GetRegistryInt("General", "CheckIfDefault", 1) && hooks_.ask_default_player) {
    hooks_.ask_default_player();
  }
  return true;
}

bool PlayerApplication::Start() {
  exit_code_ = 1;
  cd::DriveTable& drives = cd::DeviceManager::Instance().drives();
  const PlayTarget target = ResolvePlayTarget(command_line_.target, &drives);

  switch (ClaimInstance(&server_, socket_path_)) {
    case InstanceRole::kFailed:
      return false;
    case InstanceRole::kSecond:
      exit_code_ = 0;
      return ActAsSecondInstance(target);
    case InstanceRole::kFirst:
      break;
  }
  engine_ = std::make_unique<CPlayerWnd>(catalogue_.get(), clock_, target.drive, target.track);
  connect(engine_.get(), &CPlayerWnd::quitRequested, this, &PlayerApplication::quitRequested,
          Qt::QueuedConnection);
  connect(engine_.get(), &CPlayerWnd::fatalEnd, this, [this] { exit_code_ = 1; });
  if (!RunWindowSteps()) return false;
  if (!catalogue_->Open(command_line_.catalogue_path, kOpenBrowseOnFailure)) return false;
  InstallIdleWriteBack(catalogue_.get(), this);
  if (command_line_.show_logo && hooks_.show_logo) hooks_.show_logo();

  // Until the engine runs, the socket answers "starting".
  try {
    if (hooks_.engine_ready) hooks_.engine_ready(engine_.get(), catalogue_.get());
    if (!engine_->Start()) return false;
  } catch (const CFatalException&) {
    return false;
  }
  CPlayerWnd* engine = engine_.get();
  server_.SetHandler([engine](const instance::Request& request) {
    return engine->HandleMessage(request.message, request.first, request.second, request.path);
  });
  exit_code_ = 0;
  return true;
}

void PlayerApplication::Exit() {
  if (exited_) return;
  exited_ = true;
  server_.SetHandler({});
  server_.Close();
  engine_.reset();  // the engine's shutdown
  catalogue_->Close();
}

namespace {
int g_signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &byte, 1);
}
}  // namespace

void QuitOnTerminationSignals(QObject* context, std::function<void()> quit) {
  if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [quit = std::move(quit)] {
    char buffer[16];
    while (read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    quit();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

}  // namespace tunebay
