// The properties of the media player interface that change with the player,
// as one value: what the desktop was last told, and the comparison that
// decides what a change notice carries.
#pragma once

#include <QString>
#include <QVariantMap>

namespace tunebay::mpris {

struct PlayerSnapshot {
  QString playback_status = QStringLiteral("Stopped");
  QVariantMap metadata;
  bool shuffle = false;
  bool loop_playlist = false;
  double volume = 1.0;
  bool can_go_next = false;
  bool can_go_previous = false;
  bool can_play = false;
  bool can_pause = false;
  bool can_seek = false;
};

// "Playlist" or "None".
QString LoopStatusName(bool loop_playlist);

// The properties (by their interface names) whose values differ, with the
// new values; empty when nothing changed.
QVariantMap ChangedProperties(const PlayerSnapshot& before, const PlayerSnapshot& after);

}  // namespace tunebay::mpris
