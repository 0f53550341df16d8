#include "tunebay/mpris/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace tunebay::mpris {

namespace {

constexpr int kShownMs = 8000;  // as long as the player's own tip

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString ByLine(const PlayerDisc& disc) {
  return Text(disc.artist).toHtmlEscaped() + QStringLiteral(" \u2014 ") + Text(disc.title).toHtmlEscaped();
}

bool HasTrack(const PlayerDisc& disc, int track_number) {
  return track_number >= 1 && track_number <= disc.table.track_count;
}

}  // namespace

Announcement DiscAnnouncement(const PlayerDisc& disc, int track_number) {
  Announcement a;
  a.summary = Text(disc.title);
  a.body = Text(disc.artist).toHtmlEscaped();
  if (HasTrack(disc, track_number)) {
    a.body += QStringLiteral("\n%1. %2").arg(track_number).arg(Text(disc.track_titles[track_number - 1]).toHtmlEscaped());
  }
  return a;
}

Announcement TrackAnnouncement(const PlayerDisc& disc, int track_number) {
  Announcement a;
  if (!HasTrack(disc, track_number)) return a;
  a.summary = QStringLiteral("%1. %2").arg(track_number).arg(Text(disc.track_titles[track_number - 1]));
  a.body = ByLine(disc);
  return a;
}

DesktopNotifier::DesktopNotifier(CPlayerWnd* engine, CatalogueAccess* catalogue, QDBusConnection connection,
                                 QObject* parent)
    : QObject(parent), engine_(engine), catalogue_(catalogue), connection_(std::move(connection)) {
  connect(engine_, &CPlayerWnd::newDiscTip, this, &DesktopNotifier::OnNewDisc);
  connect(engine_, &CPlayerWnd::newTrackTip, this, &DesktopNotifier::OnNewTrack);
}

// Runs inside the engine's poll, whose guard answers a catalogue failure.
bool DesktopNotifier::Wanted(const char* own_tip_key) {
  if (catalogue_->GetInt("Display", own_tip_key, 1)) return false;  // the player's own tip shows it
  if (!catalogue_->GetInt("Display", "UseDesktopNotifications", 0)) return false;
  if (!connection_.isConnected()) return false;
  // Running, or started by the bus on the first call.
  const QString service = QString::fromLatin1(kNotificationsService);
  QDBusConnectionInterface* bus = connection_.interface();
  return bus->isServiceRegistered(service).value() || bus->activatableServiceNames().value().contains(service);
}

void DesktopNotifier::OnNewDisc(int track) {
  if (Wanted("PopupTipOnNewDisc")) Send(DiscAnnouncement(engine_->disc(), track));
}

void DesktopNotifier::OnNewTrack(int track) {
  if (Wanted("PopupTipOnNewTrack")) Send(TrackAnnouncement(engine_->disc(), track));
}

void DesktopNotifier::Send(const Announcement& announcement) {
  if (announcement.summary.isEmpty()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
                                                     QStringLiteral("/org/freedesktop/Notifications"),
                                                     QString::fromLatin1(kNotificationsService), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tunebay"));
  hints.insert(QStringLiteral("transient"), true);
  call << QStringLiteral("Tunebay") << last_id_ << QStringLiteral("media-optical-audio") << announcement.summary
       << announcement.body << QStringList() << hints << kShownMs;
  ++sent_;
  // Asynchronous: a slow notification server never holds up the player.
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<uint32_t> reply = *w;
    if (reply.isValid()) last_id_ = reply.value();
    w->deleteLater();
  });
}

}  // namespace tunebay::mpris
