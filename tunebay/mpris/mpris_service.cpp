#include "tunebay/mpris/mpris_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <filesystem>

#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/stream_volume.h"
#include "tunebay/command_line.h"
#include "tunebay/mpris/player_adaptor.h"
#include "tunebay/mpris/properties_adaptor.h"
#include "tunebay/mpris/root_adaptor.h"
#include "tunebay/mpris/track_metadata.h"

namespace tunebay::mpris {

namespace cd = vantrel::cdaudio;

namespace {

constexpr char kErrorNotSupported[] = "org.freedesktop.DBus.Error.NotSupported";
constexpr char kErrorFileNotFound[] = "org.freedesktop.DBus.Error.FileNotFound";
constexpr char kErrorInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kErrorFailed[] = "org.freedesktop.DBus.Error.Failed";

// An address as an error reply quotes it: a long one is cut, so that a
// caller's megabytes do not come back over the bus.
QString Quoted(const QString& address) {
  constexpr qsizetype kMost = 200;
  if (address.size() <= kMost) return address;
  const qsizetype keep = address.at(kMost - 1).isHighSurrogate() ? kMost - 1 : kMost;
  return address.left(keep) + QChar(0x2026);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

}  // namespace

MprisService::MprisService(CPlayerWnd* engine, CatalogueAccess* catalogue, QObject* parent)
    : QObject(parent), engine_(engine), catalogue_(catalogue), connection_(QString()) {
  new RootAdaptor(this);
  new PlayerAdaptor(this);
  new PropertiesAdaptor(this);
  connect(engine_, &CPlayerWnd::refreshRequested, this, &MprisService::Refresh);
  connect(engine_, &CPlayerWnd::volumeChanged, this, &MprisService::Refresh);
  // The poll that follows tells the bus: in the middle of an operation the
  // engine's fields are not all current yet.
  connect(engine_, &CPlayerWnd::stateChanged, this, [this] { preferences_stale_ = true; });
  connect(engine_, &CPlayerWnd::playPreferencesChanged, this, [this] { preferences_stale_ = true; });
  connect(engine_, &CPlayerWnd::jumped, this, [this] { emit Seeked(PositionUs()); });
}

MprisService::~MprisService() {
  if (!registered_) return;
  connection_.unregisterService(QString::fromLatin1(kServiceName));
  connection_.unregisterObject(QString::fromLatin1(kObjectPath));
}

Registration MprisService::Register(QDBusConnection connection) {
  if (!connection.isConnected()) return Registration::kFailed;
  if (!connection.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
    return Registration::kFailed;
  }
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection.interface()->registerService(
      QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    connection.unregisterObject(QString::fromLatin1(kObjectPath));
    return reply.isValid() ? Registration::kNameTaken : Registration::kFailed;
  }
  connection_ = connection;
  engine_->RunGuarded([this] { told_ = Take(); });
  told_from_ = Inputs();
  registered_ = true;
  return Registration::kRegistered;
}

// ---- what the properties say ----

QString MprisService::CoverUrl() {
  const uint32_t id = engine_->disc().table.disc_id;
  if (cover_.Knows(id)) return cover_.url();
  return cover_.UrlFor(id, catalogue_->GetDiscBinary(id, "cover"));
}

MprisService::SnapshotInputs MprisService::Inputs() const {
  const int state = engine_->state();
  const uint32_t position = state == kStatePlaying ? engine_->lastPosition() : engine_->pausedPosition();
  return {engine_->discRevision(), state, engine_->discLoaded(), position, engine_->volumeLeft(),
          engine_->volumeRight()};
}

PlayerSnapshot MprisService::Take() {
  const int state = engine_->state();
  const bool ready = state != kStateNotReady && engine_->discLoaded();
  if (preferences_stale_) {
    shuffle_ = engine_->Preference("RandomPlay", 0) != 0;
    loop_playlist_ = engine_->Preference("ContinuousPlay", 0) != 0;
    preferences_stale_ = false;
  }
  PlayerSnapshot now;
  now.playback_status = PlaybackStatusName(state);
  if (ready) {
    const uint32_t position = state == kStatePlaying ? engine_->lastPosition() : engine_->pausedPosition();
    now.metadata = TrackMetadata(engine_->disc(), engine_->CurrentTrackNumber(position), CoverUrl());
  } else {
    cover_.Forget();
  }
  now.shuffle = shuffle_;
  now.loop_playlist = loop_playlist_;
  now.volume = std::max(engine_->volumeLeft(), engine_->volumeRight()) / double{cd::kFullVolume};
  now.can_go_next = ready;
  now.can_go_previous = ready;
  now.can_play = ready && engine_->playOrderCount() > 0;
  now.can_pause = ready;
  now.can_seek = state == kStatePlaying || state == kStatePaused;
  return now;
}

void MprisService::Refresh() {
  if (!registered_) return;
  // The polls of an idle player change nothing the desktop was told.
  const SnapshotInputs inputs = Inputs();
  if (!preferences_stale_ && told_from_ == inputs) return;
  PlayerSnapshot now = told_;
  engine_->RunGuarded([&] { now = Take(); });
  const QVariantMap changed = ChangedProperties(told_, now);
  told_ = std::move(now);
  told_from_ = inputs;
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
  connection_.send(signal);
}

qint64 MprisService::PositionUs() {
  qint64 position = 0;
  engine_->RunGuarded([&] {
    if (engine_->state() == kStatePlaying || engine_->state() == kStatePaused) {
      position = OffsetUs(engine_->CurrentPosition());
    }
  });
  return position;
}

bool MprisService::CanRaise() const {
  return engine_->OptionsAnswered();
}

// ---- methods ----

void MprisService::Raise() { engine_->RequestOptions(); }

void MprisService::Quit() { engine_->RunGuarded([this] { engine_->Exit(); }); }

void MprisService::PlayPause() {
  if (engine_->state() == kStateNotReady) return;  // the remote control would close the door
  engine_->RunCommand([this] { engine_->RemoteControl(kRemotePlayPause, 0); });
}

void MprisService::Play() {
  if (engine_->state() == kStatePlaying) return;
  engine_->RunCommand([this] { engine_->PlayRequest(engine_->drive(), -1); });
}

void MprisService::Pause() {
  if (engine_->state() != kStatePlaying) return;
  engine_->RunCommand([this] { engine_->PauseResume(); });
}

void MprisService::Stop() {
  engine_->RunCommand([this] { engine_->Stop(); });
}

void MprisService::Next() {
  engine_->RunCommand([this] { engine_->Next(); });
}

void MprisService::Previous() {
  engine_->RunCommand([this] { engine_->Previous(); });
}

void MprisService::Seek(qint64 offset_us) {
  if (!told_.can_seek) return;
  const int track = engine_->CurrentTrackNumber(engine_->CurrentPosition());
  const qint64 to = PositionUs() + offset_us;
  // Past the end counts as the next track; before the start is the start.
  if (to >= TrackLengthUs(engine_->disc().table, track)) {
    Next();
    return;
  }
  engine_->RunCommand([&] { engine_->JumpInTrack(OffsetFrames(to)); });
}

void MprisService::SetPosition(const QDBusObjectPath& track_id, qint64 position_us) {
  if (!told_.can_seek) return;
  const std::optional<int> track = TrackOfId(track_id, engine_->disc().table);
  // A stale id (another track by now) or a place outside the track: ignored.
  if (!track || *track != engine_->CurrentTrackNumber(engine_->CurrentPosition())) return;
  if (position_us < 0 || position_us > TrackLengthUs(engine_->disc().table, *track)) return;
  engine_->RunCommand([&] { engine_->JumpInTrack(OffsetFrames(position_us)); });
}

QString MprisService::OpenUri(const QString& uri, QString* error_text) {
  const QUrl url(uri);
  std::string target;
  if (url.scheme().compare(QStringLiteral("cdda"), Qt::CaseInsensitive) == 0) {
    target = uri.toStdString();
  } else if (url.isLocalFile()) {
    target = url.toLocalFile().toStdString();
    if (!QFileInfo::exists(url.toLocalFile())) {
      *error_text = QStringLiteral("No such file: %1").arg(Quoted(url.toLocalFile()));
      return QString::fromLatin1(kErrorFileNotFound);
    }
  } else {
    *error_text = QStringLiteral("Tunebay plays cdda: addresses and disc images only");
    return QString::fromLatin1(kErrorNotSupported);
  }
  cd::DriveTable& drives = cd::DeviceManager::Instance().drives();
  const auto own = drives.Find(engine_->drive());
  // Another image would take a drive of its own, which the player cannot play.
  if (IsDiscImageName(target) && !(own && SameFile(own->path, target))) {
    *error_text = QStringLiteral("Tunebay is already playing using another CD-ROM drive");
    return QString::fromLatin1(kErrorNotSupported);
  }
  const PlayTarget play = ResolvePlayTarget(target, &drives);
  if (play.drive < 0) {
    *error_text = QStringLiteral("Not a CD drive, track or disc image: %1").arg(Quoted(uri));
    return QString::fromLatin1(kErrorInvalidArgs);
  }
  int answer = kPlayRequestNoDisc;
  engine_->RunCommand([&] {
    answer = engine_->HandleMessage(kMessagePlayRequest, play.drive, play.track, play.path);
  });
  switch (answer) {
    case kPlayRequestDone:
      return {};
    case kPlayRequestOtherDrive:
      *error_text = QStringLiteral("Tunebay is already playing using another CD-ROM drive");
      return QString::fromLatin1(kErrorNotSupported);
    case kPlayRequestNotInOrder:
      *error_text = QStringLiteral("Specified track was not found in the current play list");
      return QString::fromLatin1(kErrorInvalidArgs);
    default:
      *error_text = QStringLiteral("No audio CD or disk not ready");
      return QString::fromLatin1(kErrorFailed);
  }
}

void MprisService::SetShuffle(bool on) {
  if (on == told_.shuffle) return;
  engine_->RunCommand([this] { engine_->ToggleRandom(); });
}

void MprisService::SetLoopStatus(const QString& status) {
  // The player repeats the whole order or nothing; a single track it cannot.
  bool wanted = false;
  if (status == QLatin1String("Playlist")) wanted = true;
  else if (status != QLatin1String("None")) return;
  if (wanted == told_.loop_playlist) return;
  engine_->RunCommand([this] { engine_->ToggleContinuous(); });
}

void MprisService::SetVolume(double volume) {
  if (std::isnan(volume)) return;
  const int level = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * cd::kFullVolume));
  engine_->RunGuarded([&] { engine_->SetVolume(level, level); });
}

}  // namespace tunebay::mpris
