#include "tunebay/mpris/desktop_controls.h"

#include <QDBusConnection>
#include <QDBusError>

#include <cstdio>

namespace tunebay::mpris {

DesktopControls::DesktopControls(CPlayerWnd* engine, CatalogueAccess* catalogue, QObject* parent)
    : QObject(parent), engine_(engine), catalogue_(catalogue) {}

DesktopControls::~DesktopControls() = default;

Registration DesktopControls::Start() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "Tunebay: no session bus (%s); media keys and the desktop's player controls are off.\n",
                 qPrintable(bus.lastError().message()));
    return Registration::kFailed;
  }
  notifier_ = std::make_unique<DesktopNotifier>(engine_, catalogue_, bus);
  service_ = std::make_unique<MprisService>(engine_, catalogue_);
  const Registration result = service_->Register(bus);
  if (result == Registration::kNameTaken) {
    std::fprintf(stderr, "Tunebay: %s is held by another player; the desktop's player controls stay with it.\n",
                 kServiceName);
  } else if (result == Registration::kFailed) {
    std::fprintf(stderr, "Tunebay: could not register %s (%s); the desktop's player controls are off.\n",
                 kServiceName, qPrintable(bus.lastError().message()));
  }
  if (result != Registration::kRegistered) service_.reset();
  return result;
}

}  // namespace tunebay::mpris
