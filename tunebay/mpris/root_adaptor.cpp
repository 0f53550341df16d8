#include "tunebay/mpris/root_adaptor.h"

#include "tunebay/mpris/mpris_service.h"

namespace tunebay::mpris {

RootAdaptor::RootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

bool RootAdaptor::canRaise() const { return service_->CanRaise(); }

QStringList RootAdaptor::supportedMimeTypes() const {
  return {QStringLiteral("x-content/audio-cdda"), QStringLiteral("application/x-cue"),
          QStringLiteral("application/x-cdrdao-toc"), QStringLiteral("application/x-nrg")};
}

void RootAdaptor::Raise() { service_->Raise(); }
void RootAdaptor::Quit() { service_->Quit(); }

}  // namespace tunebay::mpris
