#include "tunebay/mpris/player_snapshot.h"

namespace tunebay::mpris {

QString LoopStatusName(bool loop_playlist) {
  return loop_playlist ? QStringLiteral("Playlist") : QStringLiteral("None");
}

QVariantMap ChangedProperties(const PlayerSnapshot& before, const PlayerSnapshot& after) {
  QVariantMap changed;
  auto note = [&](const char* name, const auto& old_value, const auto& new_value, QVariant value) {
    if (old_value != new_value) changed.insert(QString::fromLatin1(name), std::move(value));
  };
  note("PlaybackStatus", before.playback_status, after.playback_status, after.playback_status);
  note("Metadata", before.metadata, after.metadata, after.metadata);
  note("Shuffle", before.shuffle, after.shuffle, after.shuffle);
  note("LoopStatus", before.loop_playlist, after.loop_playlist, LoopStatusName(after.loop_playlist));
  note("Volume", before.volume, after.volume, after.volume);
  note("CanGoNext", before.can_go_next, after.can_go_next, after.can_go_next);
  note("CanGoPrevious", before.can_go_previous, after.can_go_previous, after.can_go_previous);
  note("CanPlay", before.can_play, after.can_play, after.can_play);
  note("CanPause", before.can_pause, after.can_pause, after.can_pause);
  note("CanSeek", before.can_seek, after.can_seek, after.can_seek);
  return changed;
}

}  // namespace tunebay::mpris
