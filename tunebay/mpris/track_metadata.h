// What the desktop is told about the disc: the playback status word and the
// metadata of one track, in the forms of the media player interface.
#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

#include "tunebay/player_wnd.h"

namespace tunebay::mpris {

// "Playing", "Paused" or "Stopped" (idle and not ready alike).
QString PlaybackStatusName(int state);

// /org/vantrel/tunebay/disc/1502fb03/track/3: one path per track of a disc.
QDBusObjectPath TrackId(uint32_t disc_id, int track_number);
// The track number a track id names on this disc; none for another disc's,
// a malformed or a stale id.
std::optional<int> TrackOfId(const QDBusObjectPath& id, const DiscTable& table);

// Length of a track in microseconds (0 for a track the disc lacks).
qint64 TrackLengthUs(const DiscTable& table, int track_number);
// Microseconds from the start of its track of a TMSF position.
qint64 OffsetUs(uint32_t tmsf);
// The frames from the track's start of an offset in microseconds (rounded down).
int OffsetFrames(qint64 offset_us);

// mpris:trackid, xesam:title, xesam:artist, xesam:album, xesam:trackNumber,
// mpris:length and, when art_url is not empty, mpris:artUrl. Empty for
// track 0 (no track).
QVariantMap TrackMetadata(const PlayerDisc& disc, int track_number, const QString& art_url);

}  // namespace tunebay::mpris
