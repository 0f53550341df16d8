// The player as a media player of the desktop: the bus name
// org.mpris.MediaPlayer2.tunebay with the object /org/mpris/MediaPlayer2,
// which carries the org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player
// interfaces (root_adaptor.h, player_adaptor.h). Media keys, the panel's
// sound menu and command-line clients reach the engine through it.
//
// Every method runs the engine operation the tray menu runs, as a command
// (guarded, then a poll). The service follows the engine's signals and tells
// the bus what changed (PropertiesChanged, Seeked after a jump), comparing
// against what it told before, so an idle player sends nothing.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <optional>

#include "tunebay/catalogue_access.h"
#include "tunebay/mpris/cover_file.h"
#include "tunebay/mpris/player_snapshot.h"
#include "tunebay/player_wnd.h"

namespace tunebay::mpris {

inline constexpr char kServiceName[] = "org.mpris.MediaPlayer2.tunebay";
inline constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

enum class Registration { kRegistered, kNameTaken, kFailed };

class MprisService : public QObject {
  Q_OBJECT

 public:
  // engine and catalogue must outlive the service.
  MprisService(CPlayerWnd* engine, CatalogueAccess* catalogue, QObject* parent = nullptr);
  ~MprisService() override;

  // Puts the object on the connection and takes the name, unless another
  // program holds it (then the object goes again).
  Registration Register(QDBusConnection connection);

  // What the properties answer.
  const PlayerSnapshot& snapshot() const { return told_; }
  qint64 PositionUs();
  bool CanRaise() const;
  QDBusConnection connection() const { return connection_; }

  // The interfaces' methods.
  void Raise();
  void Quit();
  void PlayPause();
  void Play();
  void Pause();
  void Stop();
  void Next();
  void Previous();
  void Seek(qint64 offset_us);
  void SetPosition(const QDBusObjectPath& track_id, qint64 position_us);
  // An error name and text when the address cannot be played; empty on success.
  QString OpenUri(const QString& uri, QString* error_text);
  void SetShuffle(bool on);
  void SetLoopStatus(const QString& status);
  void SetVolume(double volume);

 signals:
  void Seeked(qint64 position_us);

 private:
  // What a snapshot is made of, besides the play preferences.
  struct SnapshotInputs {
    uint64_t disc_revision;
    int state;
    bool disc_loaded;
    uint32_t position;
    int volume_left;
    int volume_right;
    bool operator==(const SnapshotInputs&) const = default;
  };

  void Refresh();
  SnapshotInputs Inputs() const;
  PlayerSnapshot Take();
  QString CoverUrl();

  CPlayerWnd* engine_;
  CatalogueAccess* catalogue_;
  QDBusConnection connection_;
  bool registered_ = false;
  bool preferences_stale_ = true;
  bool shuffle_ = false;
  bool loop_playlist_ = false;
  CoverFile cover_;
  PlayerSnapshot told_;
  std::optional<SnapshotInputs> told_from_;
};

}  // namespace tunebay::mpris
