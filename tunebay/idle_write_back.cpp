#include "tunebay/idle_write_back.h"

#include <QPointer>
#include <QTimer>

namespace tunebay {

void InstallIdleWriteBack(CatalogueAccess* catalogue, QObject* context) {
  QPointer<QObject> guard(context);
  catalogue->SetRecordsOpenedHook([catalogue, guard] {
    if (!guard) return;
    QTimer::singleShot(0, guard.data(), [catalogue] { catalogue->WriteBack(); });
  });
}

}  // namespace tunebay
