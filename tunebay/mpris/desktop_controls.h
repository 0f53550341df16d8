// The player's presence on the desktop's session bus: the media player
// service and the announcements of new discs and tracks. Without a session
// bus, or with the name held by another player, the player runs as before
// and says so once on stderr.
#pragma once

#include <QObject>

#include <memory>

#include "tunebay/mpris/desktop_notifier.h"
#include "tunebay/mpris/mpris_service.h"

namespace tunebay::mpris {

class DesktopControls : public QObject {
  Q_OBJECT

 public:
  // engine and catalogue must outlive the controls.
  DesktopControls(CPlayerWnd* engine, CatalogueAccess* catalogue, QObject* parent = nullptr);
  ~DesktopControls() override;

  // Connects to the session bus. Returns how the name went (kFailed: no bus).
  Registration Start();
  MprisService* service() const { return service_.get(); }

 private:
  CPlayerWnd* engine_;
  CatalogueAccess* catalogue_;
  std::unique_ptr<MprisService> service_;
  std::unique_ptr<DesktopNotifier> notifier_;
};

}  // namespace tunebay::mpris
