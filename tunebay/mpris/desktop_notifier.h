// New discs and tracks announced through the desktop's notification service
// (org.freedesktop.Notifications) instead of the player's own pop-up tip:
// only for a kind whose own tip the person turned off ("PopupTipOnNewDisc",
// "PopupTipOnNewTrack"), only with the Display option
// "UseDesktopNotifications", and only where the bus has the service
// (running, or to be started on demand).
// Each announcement replaces the previous one.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "tunebay/catalogue_access.h"
#include "tunebay/player_wnd.h"

namespace tunebay::mpris {

inline constexpr char kNotificationsService[] = "org.freedesktop.Notifications";

// Summary and body of an announcement (the body escaped for the servers
// that read markup in it).
struct Announcement {
  QString summary;
  QString body;
};
// A new disc: its title; the first track when one plays. A new track: its title.
Announcement DiscAnnouncement(const PlayerDisc& disc, int track_number);
Announcement TrackAnnouncement(const PlayerDisc& disc, int track_number);

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // engine and catalogue must outlive the notifier.
  DesktopNotifier(CPlayerWnd* engine, CatalogueAccess* catalogue, QDBusConnection connection,
                  QObject* parent = nullptr);

  // Announcements sent so far (for the tests).
  int sent() const { return sent_; }

 private:
  void OnNewDisc(int track);
  void OnNewTrack(int track);
  bool Wanted(const char* own_tip_key);
  void Send(const Announcement& announcement);

  CPlayerWnd* engine_;
  CatalogueAccess* catalogue_;
  QDBusConnection connection_;
  uint32_t last_id_ = 0;
  int sent_ = 0;
};

}  // namespace tunebay::mpris
