/*
 * Turns the disc and the player's state into the values a media player interface on D-Bus expects:
 * a status word, track ids, times in microseconds and a metadata map. Nothing is kept between
 * calls. Track numbers count from 1 here while the disc's arrays count from 0, so lookups subtract
 * one. TrackOfId reads back what TrackId writes, and OffsetFrames goes the opposite way to
 * OffsetUs.
 */
#include "tunebay/mpris/track_metadata.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "platform/cdaudio/position.h"
#include "tunebay/play_order.h"

namespace tunebay::mpris {

namespace cd = vantrel::cdaudio;

namespace {

constexpr char kTrackIdPrefix[] = "/org/vantrel/tunebay/disc/";

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

QString PlaybackStatusName(int state) {
  if (state == kStatePlaying) return QStringLiteral("Playing");
  if (state == kStatePaused) return QStringLiteral("Paused");
  return QStringLiteral("Stopped");
}

QDBusObjectPath TrackId(uint32_t disc_id, int track_number) {
  return QDBusObjectPath(QString::fromLatin1(kTrackIdPrefix) + QString::fromStdString(FormatDiscId(disc_id)) +
                         QStringLiteral("/track/") + QString::number(track_number));
}

std::optional<int> TrackOfId(const QDBusObjectPath& id, const DiscTable& table) {
  // The track part takes 1 to 99 without a leading zero, so "/track/03" is refused.
  static const QRegularExpression form(QStringLiteral("^/org/vantrel/tunebay/disc/([0-9a-f]{8})/track/([1-9][0-9]?)$"));
  const QRegularExpressionMatch match = form.match(id.path());
  if (!match.hasMatch()) return std::nullopt;
  // An id made for an earlier disc has the right form but another disc id, so it cannot select a
  // track of this one.
  if (match.captured(1).toUInt(nullptr, 16) != table.disc_id) return std::nullopt;
  const int track = match.captured(2).toInt();
  if (track > table.track_count) return std::nullopt;
  return track;
}

qint64 TrackLengthUs(const DiscTable& table, int track_number) {
  if (track_number < 1 || track_number > table.track_count) return 0;
  // Widened before the multiplication, which would not fit 32 bits: 18000 frames at 75 a second
  // give 240000000.
  return static_cast<qint64>(TrackFrames(table, track_number - 1)) * 1000000 / cd::kFramesPerSecond;
}

qint64 OffsetUs(uint32_t tmsf) {
  // Position 1:02:15 within a track is 62 * 75 + 15 = 4665 frames, which makes 62200000
  // microseconds.
  const qint64 frames = (cd::TmsfMinutes(tmsf) * 60 + cd::TmsfSeconds(tmsf)) * qint64{cd::kFramesPerSecond} +
                        cd::TmsfFrames(tmsf);
  return frames * 1000000 / cd::kFramesPerSecond;
}

int OffsetFrames(qint64 offset_us) {
  if (offset_us <= 0) return 0;
  return static_cast<int>(std::min<qint64>(offset_us * cd::kFramesPerSecond / 1000000, 100 * 60 * 75));
}

QVariantMap TrackMetadata(const PlayerDisc& disc, int track_number, const QString& art_url) {
  QVariantMap metadata;
  if (track_number < 1 || track_number > disc.table.track_count) return metadata;
  metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(disc.table.disc_id, track_number)));
  metadata.insert(QStringLiteral("xesam:title"), Text(disc.track_titles[track_number - 1]));
  metadata.insert(QStringLiteral("xesam:artist"), QStringList{Text(disc.artist)});
  metadata.insert(QStringLiteral("xesam:album"), Text(disc.title));
  metadata.insert(QStringLiteral("xesam:trackNumber"), track_number);
  metadata.insert(QStringLiteral("mpris:length"), TrackLengthUs(disc.table, track_number));
  if (!art_url.isEmpty()) metadata.insert(QStringLiteral("mpris:artUrl"), art_url);
  return metadata;
}

}  // namespace tunebay::mpris
